#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/path_limit.h"
#include "platform/path_text.h"
#include "platform/project_lock.h"
#include "platform/text_encoding.h"

namespace platform {

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock() { Unlock(); }

ProjectLock::Result ProjectLock::TryLock(const char* path) {
  if (IsHeld()) return Result::kLocked;
  std::string system_path;
  if (path == nullptr || !Cp932ToUtf8(ToSlashSeparators(path), &system_path)) {
    return Result::kFailed;
  }
  // flock belongs to the open file: another open of the same file, in this
  // process or another, is refused while this one holds it.
  int fd = ::open(system_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    NoteFailedPath(path);
    return Result::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? Result::kBusy : Result::kFailed;
  }
  handle_ = fd;
  return Result::kLocked;
}

void ProjectLock::Unlock() {
  if (!IsHeld()) return;
  ::close(static_cast<int>(handle_));  // closing releases the lock
  handle_ = -1;
}

}  // namespace platform
