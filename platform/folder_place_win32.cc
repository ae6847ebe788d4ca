/*
 * Opens the folder and asks the system for the final path behind the handle, so links and ".."
 * steps are already resolved in the CP932 answer.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/folder_place.h"
#include "platform/wide_text_win32.h"

namespace platform {

bool RealFolderPath(const char* folder, std::string* real) {
  std::wstring wide;
  if (folder == nullptr || !Cp932ToWide(folder, &wide)) return false;
  if (wide.empty()) wide = L".";
  // No access is asked for: the handle only names the folder, through
  // every link and junction on its way.
  HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  // When the buffer is too small, the call answers the size it needs, terminator included; on
  // success it answers the length without the terminator. A length below the buffer size is
  // therefore the only sign of a complete path.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                         VOLUME_NAME_DOS);
  }
  ::CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return false;
  return WideToCp932(std::wstring(buffer.data(), length), real);
}

}  // namespace platform
