/*
 * Reports the tighter of two Windows memory limits.
 */
#include <windows.h>

#include <algorithm>

#include "platform/memory_status.h"

namespace platform {

bool MemoryLeftForProcess(uint64_t* bytes) {
  MEMORYSTATUSEX status;
  // The call fails unless the structure's size is filled in first.
  status.dwLength = sizeof(status);
  if (!::GlobalMemoryStatusEx(&status)) return false;
  *bytes = std::min<uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
  return true;
}

void KeepFreedMemoryForReuse() {}

}  // namespace platform
