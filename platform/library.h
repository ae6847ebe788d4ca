#pragma once

// Loading the program's components. A component is named as the program
// knows it ("Tunepress.dll"); the backend loads it from the program's own
// folder only, under the name its platform gives such a file, never from the
// current folder.
namespace platform {

using LibraryHandle = void*;

// Keeps every later search for a DLL by name, the system's own ones
// included, to the system's folder (Windows: SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32), so that the current folder (a project
// folder, which users receive from others) never supplies one. Call first
// thing in main. False when the system refused; POSIX: nothing to do, true.
bool RestrictLibrarySearch();

// Null when the library is missing or cannot be loaded. The library's own
// imports are looked up beside it and in the system's folder only.
LibraryHandle OpenComponentLibrary(const char* file_name);
// Null when the library has no such export.
void* FindLibraryExport(LibraryHandle library, const char* name);
void CloseComponentLibrary(LibraryHandle library);

}  // namespace platform
