// A DLL as someone might leave it in a project folder: loaded anywhere, it
// leaves "planted.mark" in the current folder, so a test sees that it was
// loaded even where the load itself fails afterwards.
#include <windows.h>

extern "C" __declspec(dllexport) int PlantedValue() { return 25; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    HANDLE mark = ::CreateFileW(L"planted.mark", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE) ::CloseHandle(mark);
  }
  return TRUE;
}
