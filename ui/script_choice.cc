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
