/*
 * Asks lstat about the name itself, since stat would follow the link.
 */
#include <errno.h>
#include <sys/stat.h>

#include "platform/path_text.h"
#include "platform/symbolic_link.h"
#include "platform/text_encoding.h"

namespace platform {

bool IsSymbolicLink(const char* path) {
  std::string system_path;
  if (path == nullptr || !Cp932ToUtf8(ToSlashSeparators(path), &system_path)) return false;
  // A missing name makes lstat set errno; the caller's value is put back.
  const int error = errno;
  struct stat facts;
  const bool link = ::lstat(system_path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode);
  errno = error;
  return link;
}

}  // namespace platform
