// The lock is the open lock file itself: opened without sharing, no other
// open of it succeeds, in this process or another, until the handle is
// closed, which the system does for a process that ends in any way.
#include <windows.h>

#include "platform/path_limit.h"
#include "platform/project_lock.h"
#include "platform/wide_text_win32.h"

namespace platform {

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock() { Unlock(); }

ProjectLock::Result ProjectLock::TryLock(const char* path) {
  if (IsHeld()) return Result::kLocked;
  std::wstring wide;
  if (path == nullptr || !Cp932ToWide(path, &wide)) return Result::kFailed;
  // FILE_FLAG_OPEN_REPARSE_POINT: a link at the name is opened itself, not
  // followed.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    NoteFailedPath(path);
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Result::kBusy
                                                                             : Result::kFailed;
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {  // a device name: no lock file
    ::CloseHandle(handle);
    return Result::kFailed;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return Result::kLocked;
}

void ProjectLock::Unlock() {
  if (!IsHeld()) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)));
  handle_ = -1;
}

}  // namespace platform
