#include <windows.h>

#include <string>

#include "platform/symbolic_link.h"
#include "platform/wide_text_win32.h"

namespace platform {

bool IsSymbolicLink(const char* path) {
  std::wstring wide;
  // A search pattern would find other names: a file's name holds neither.
  if (path == nullptr || !Cp932ToWide(path, &wide) || wide.find_first_of(L"*?") != wide.npos) {
    return false;
  }
  const DWORD error = ::GetLastError();
  // The find data of a name describe the name itself, never followed; for
  // a reparse point dwReserved0 holds its tag.
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
  bool link = false;
  if (search != INVALID_HANDLE_VALUE) {
    link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
    ::FindClose(search);
  }
  ::SetLastError(error);
  return link;
}

}  // namespace platform
