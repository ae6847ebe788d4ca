// A component that loads "planted.dll" by its bare name when asked, as a
// component (or a system DLL it uses) may load a helper: the process's own
// search order for DLLs decides where it is looked for.
#include <windows.h>

extern "C" __declspec(dllexport) int LoadPlantedByName() {
  HMODULE planted = ::LoadLibraryW(L"planted.dll");
  if (planted == nullptr) return 0;
  ::FreeLibrary(planted);
  return 1;
}
