/*
 * Resolves a CP932 folder path to an absolute one through realpath, which follows links and ".."
 * steps, and answers in CP932; an empty path means the current folder.
 */
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/folder_place.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace platform {

bool RealFolderPath(const char* folder, std::string* real) {
  std::string system;
  if (folder == nullptr || !Cp932ToUtf8(ToSlashSeparators(folder), &system)) return false;
  if (system.empty()) system = ".";
  char* resolved = ::realpath(system.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string text = resolved;
  ::free(resolved);
  return SystemTextToCp932(text, real);
}

}  // namespace platform
