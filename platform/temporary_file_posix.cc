#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/path_limit.h"
#include "platform/path_text.h"
#include "platform/temporary_file.h"
#include "platform/text_encoding.h"

namespace platform {

NewFileResult CreateNewFile(const char* path, FileHandle* file) {
  *file = kInvalidFile;
  std::string system_path;
  if (path == nullptr || !Cp932ToUtf8(ToSlashSeparators(path), &system_path)) {
    return NewFileResult::kFailed;
  }
  // O_EXCL with O_CREAT fails on any existing name, a link included, and
  // never follows one; O_NOFOLLOW says the same once more.
  int fd = ::open(system_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    *file = fd;
    return NewFileResult::kCreated;
  }
  if (errno == EEXIST) return NewFileResult::kNameTaken;
  NoteFailedPath(path);
  return NewFileResult::kFailed;
}

}  // namespace platform
