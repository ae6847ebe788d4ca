#include <windows.h>

#include "platform/path_limit.h"
#include "platform/temporary_file.h"
#include "platform/wide_text_win32.h"

namespace platform {

NewFileResult CreateNewFile(const char* path, FileHandle* file) {
  *file = kInvalidFile;
  std::wstring wide;
  if (path == nullptr || !Cp932ToWide(path, &wide)) return NewFileResult::kFailed;
  // CREATE_NEW fails on any existing name; FILE_FLAG_OPEN_REPARSE_POINT
  // keeps a link at the name from being followed. No sharing: no other run
  // opens the file while this one writes it. Its attributes are readable
  // too, for GetFileWriteTime once it is written.
  HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) {  // a device name such as NUL
      ::CloseHandle(handle);
      return NewFileResult::kNameTaken;
    }
    *file = reinterpret_cast<FileHandle>(handle);
    return NewFileResult::kCreated;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFileResult::kNameTaken;
  // A folder of that name answers "access denied" rather than "exists".
  if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return NewFileResult::kNameTaken;
  }
  ::SetLastError(error);
  NoteFailedPath(path);
  return NewFileResult::kFailed;
}

}  // namespace platform
