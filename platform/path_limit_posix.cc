#include <errno.h>
#include <limits.h>

#include <algorithm>
#include <string>

#include "platform/path_limit.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace platform {

PathLimits SystemPathLimits() {
  // A path handed to the system (relative ones as they are, not from the
  // root) holds fewer than PATH_MAX bytes with its terminator; a name at
  // most NAME_MAX bytes (the file systems' 255).
  PathLimits limits;
  limits.whole = PATH_MAX;
  limits.name = NAME_MAX;
  limits.in_bytes = true;
  return limits;
}

PathLengths MeasurePath(const char* path) {
  PathLengths lengths;
  std::string system_path;
  if (path == nullptr || !Cp932ToUtf8(ToSlashSeparators(path), &system_path)) return lengths;
  lengths.whole = system_path.size();
  size_t start = 0;
  while (start <= system_path.size()) {
    size_t end = system_path.find('/', start);
    if (end == std::string::npos) end = system_path.size();
    lengths.longest_name = std::max(lengths.longest_name, end - start);
    start = end + 1;
  }
  return lengths;
}

void NoteFailedPath(const char* path) {
  const int error = errno;
  RememberFailedPath(path, error == ENAMETOOLONG);
  errno = error;
}

}  // namespace platform
