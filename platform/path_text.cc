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

}  // namespace platform
