#include "inspect/extract_names.h"

#include "platform/text_encoding.h"

namespace {

std::string FoldCase(const std::string& name) {
  std::string folded = name;
  for (size_t i = 0; i < folded.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(folded[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b >= 'A' && b <= 'Z') {
      folded[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return folded;
}

// The position of the last '.' outside a double-byte character, or npos.
size_t LastDot(const std::string& name) {
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '.') {
      dot = i;
    }
  }
  return dot;
}

}  // namespace

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\' || b == '/' || b == ':' || b < 0x20 || b == 0x7F) {
      return false;
    }
  }
  return true;
}

std::string UniqueFileName(const std::string& name, std::set<std::string>* taken) {
  std::string candidate = name;
  const size_t dot = LastDot(name);
  // A leading dot ("..wav" aside) begins the name, not an extension.
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  for (int n = 2; !taken->insert(FoldCase(candidate)).second; ++n) {
    candidate = stem + " (" + std::to_string(n) + ")" + ext;
  }
  return candidate;
}
