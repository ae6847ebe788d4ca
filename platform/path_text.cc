/*
 * Scans CP932 paths from the front, because a trail byte can have the value of '\' and only the
 * lead byte before it tells the two apart.
 */
#include "platform/path_text.h"

#include "platform/text_encoding.h"

namespace platform {

std::string ToSlashSeparators(const std::string& cp932_path) {
  std::string out = cp932_path;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (IsCp932LeadByte(b)) {
      ++i;  // the trail byte is never a separator
    } else if (b == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

std::string FolderOfPath(const std::string& cp932_path) {
  const std::string slashed = ToSlashSeparators(cp932_path);
  // A plain byte search will do: CP932 trail bytes start at 0x40, above '/' (0x2F).
  const size_t cut = slashed.rfind('/');
  return cut == std::string::npos ? std::string() : slashed.substr(0, cut + 1);
}

std::string ReplaceLastExtension(const std::string& cp932_path, const std::string& extension) {
  size_t dot = std::string::npos;
  for (size_t i = 0; i < cp932_path.size();) {
    const unsigned char b = static_cast<unsigned char>(cp932_path[i]);
    if (IsCp932LeadByte(b)) {
      i += 2;  // the trail byte is never a dot
    } else {
      if (b == '.') dot = i;
      ++i;
    }
  }
  // With no dot found, npos makes substr take the whole path.
  return cp932_path.substr(0, dot) + extension;
}

}  // namespace platform
