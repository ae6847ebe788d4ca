#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/library.h"
#include "platform/text_encoding.h"

// Components are shared objects: "Tunepress.dll" is loaded as
// "Tunepress.so" from the folder of /proc/self/exe.
namespace platform {
namespace {

// The folder of the program's file, with its final slash; empty when it
// cannot be read.
std::string ReadProgramFolderUtf8() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  std::string path = buf;
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  return path.substr(0, cut + 1);
}

// Read once: the program's file does not move while it runs, and the
// kernel builds the link's text afresh at every read.
bool ProgramFolderUtf8(std::string* folder) {
  static const std::string program_folder = ReadProgramFolderUtf8();
  if (program_folder.empty()) return false;
  *folder = program_folder;
  return true;
}

}  // namespace

// The dynamic linker never looks in the current folder unless told to.
bool RestrictLibrarySearch() { return true; }

LibraryHandle OpenComponentLibrary(const char* file_name) {
  if (file_name == nullptr) return nullptr;
  std::string name = file_name;
  // The program knows its components by their Windows names.
  const std::string dll = ".dll";
  if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0) {
    name.replace(name.size() - dll.size(), dll.size(), ".so");
  }
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    return nullptr;  // a bare file name only: never a path chosen elsewhere
  }
  std::string folder;
  std::string utf8_name;
  if (!ProgramFolderUtf8(&folder) || !Cp932ToUtf8(name, &utf8_name)) return nullptr;
  std::string full = folder + utf8_name;  // absolute: dlopen searches nowhere else
  return ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibraryExport(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return ::dlsym(library, name);
}

void CloseComponentLibrary(LibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}

}  // namespace platform
