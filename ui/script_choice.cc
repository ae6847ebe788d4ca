#include "ui/script_choice.h"

#include "platform/file_system.h"
#include "platform/text_encoding.h"

bool UseFolderScript(std::string* cp932_path) {
  if (cp932_path->empty() || !platform::IsFolder(cp932_path->c_str())) return false;
  // Whether it ends in a separator: a backslash that is no second byte of
  // a double-byte character.
  bool ends_in_separator = false;
  for (size_t i = 0; i < cp932_path->size(); ++i) {
    const unsigned char b = static_cast<unsigned char>((*cp932_path)[i]);
    ends_in_separator = b == '\\' || b == '/';
    if (platform::IsCp932LeadByte(b)) ++i;
  }
  if (!ends_in_separator) *cp932_path += '\\';
  *cp932_path += "Dir.hed";
  return true;
}

bool IsScriptName(const std::string& cp932_path) {
  // '.' is never the second byte of a double-byte character, so the last
  // four bytes are four characters.
  static const char kEnding[] = ".hed";
  const size_t n = sizeof(kEnding) - 1;
  if (cp932_path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = cp932_path[cp932_path.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kEnding[i]) return false;
  }
  return true;
}
