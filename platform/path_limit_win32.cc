#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/path_limit.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

// Whether this process may use paths past MAX_PATH: Windows 10 1607 and
// later answer with ntdll's RtlAreLongPathsEnabled (true only with both
// the manifest's longPathAware and the machine's LongPathsEnabled); Wine,
// which has no such call, takes long paths always; earlier Windows never.
bool LongPathsEnabled() {
  static const bool enabled = [] {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return false;
    using AreEnabled = BOOLEAN(WINAPI*)();
    auto are_enabled = reinterpret_cast<AreEnabled>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlAreLongPathsEnabled")));
    if (are_enabled != nullptr) return are_enabled() != FALSE;
    return ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return enabled;
}

// The longest path the W functions take in any form.
constexpr size_t kLongPathLimit = 32767;
// The longest name NTFS, FAT32 and exFAT hold.
constexpr size_t kNameLimit = 255;

}  // namespace

PathLimits SystemPathLimits() {
  PathLimits limits;
  const bool long_paths = LongPathsEnabled();
  limits.whole = long_paths ? kLongPathLimit : MAX_PATH;
  limits.name = kNameLimit;
  limits.setting_lifts_whole = !long_paths;
  return limits;
}

PathLengths MeasurePath(const char* path) {
  PathLengths lengths;
  std::wstring wide;
  if (path == nullptr || !Cp932ToWide(path, &wide) || wide.empty()) return lengths;
  // The limit holds for the full path the system makes of a relative one;
  // making it is text work, with no limit of its own.
  const DWORD error = ::GetLastError();
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (n >= full.size()) {
    full.assign(n, L'\0');
    n = ::GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
  }
  ::SetLastError(error);
  if (n == 0 || n >= full.size()) {
    full = wide;  // kept as given
  } else {
    full.resize(n);
  }
  lengths.whole = full.size();
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = full.size();
    lengths.longest_name = std::max(lengths.longest_name, end - start);
    start = end + 1;
  }
  return lengths;
}

void NoteFailedPath(const char* path) {
  const DWORD error = ::GetLastError();
  // ERROR_BUFFER_OVERFLOW's own text is "The file name is too long".
  RememberFailedPath(path, error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_BUFFER_OVERFLOW);
  ::SetLastError(error);
}

}  // namespace platform
