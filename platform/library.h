#pragma once

// Loading the program's components. A component is named as the program
// knows it ("Tunepress.dll"); the backend loads it from the program's own
// folder only, under the name its platform gives such a file, never from the
// current folder.
namespace platform {

using LibraryHandle = void*;

// Null when the library is missing or cannot be loaded.
LibraryHandle OpenComponentLibrary(const char* file_name);
// Null when the library has no such export.
void* FindLibraryExport(LibraryHandle library, const char* name);
void CloseComponentLibrary(LibraryHandle library);

}  // namespace platform
