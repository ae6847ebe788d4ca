#pragma once

#include <dlfcn.h>

#include <string>

// Loading a system library at its first use instead of linking it, so that
// a run that does not need it does not load and relocate it at start.
// Used by the POSIX backends only.
namespace platform {

// Opens the library `soname` (searched as the loader searches), or null
// with `failure` saying why.
inline void* OpenSystemLibrary(const char* soname, std::string* failure) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    *failure = std::string(soname) + " cannot be loaded";
    if (why != nullptr) *failure += std::string(": ") + why;
  }
  return library;
}

// Sets `*function` to the function `name` of `library` (opened as
// `soname`); false, with `failure` naming both, when it has none.
template <typename Function>
bool FindSystemFunction(void* library, const char* soname, const char* name, Function* function,
                        std::string* failure) {
  *function = reinterpret_cast<Function>(::dlsym(library, name));
  if (*function != nullptr) return true;
  *failure = std::string(soname) + " has no " + name;
  return false;
}

// Closes a library whose functions were not all found. A library whose
// functions are in use stays loaded for the process's life.
inline void CloseSystemLibrary(void* library) { ::dlclose(library); }

}  // namespace platform
