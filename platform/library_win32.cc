// Components are loaded by their full path in the program's own folder, so
// neither the current folder nor the search path can supply a DLL of the
// same name, nor one that a component imports.
#include <windows.h>

#include <string>

#include "platform/library.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

bool ProgramFolderWide(std::wstring* folder) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return false;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: ask again with more room
  }
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return false;
  *folder = path.substr(0, cut + 1);
  return true;
}

}  // namespace

bool RestrictLibrarySearch() {
  // Also for what the system's DLLs load later by name (a delay-loaded DLL,
  // a helper of WinHTTP): never the current folder, never PATH.
  return ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
}

LibraryHandle OpenComponentLibrary(const char* file_name) {
  if (file_name == nullptr) return nullptr;
  std::string name = file_name;
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos) {
    return nullptr;  // a bare file name only: never a path chosen elsewhere
  }
  std::wstring folder;
  std::wstring wide_name;
  if (!ProgramFolderWide(&folder) || !Cp932ToWide(name, &wide_name)) return nullptr;
  std::wstring full = folder + wide_name;
  // No dialog for a missing or broken DLL: the caller reports it.
  DWORD previous_mode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
  // The DLL's own imports are looked up beside it and in the system's
  // folder, never in the current folder or on PATH.
  HMODULE module = ::LoadLibraryExW(
      full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  ::SetThreadErrorMode(previous_mode, nullptr);
  return reinterpret_cast<LibraryHandle>(module);
}

void* FindLibraryExport(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseComponentLibrary(LibraryHandle library) {
  if (library != nullptr) ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
