#pragma once

#include <cstdint>

// How much memory the process may still take.
namespace platform {

// The bytes the process may still allocate: Windows the smaller of the
// address space left to it (2 GB in all for a 32-bit program, 4 GB when it
// is large address aware on a 64-bit system) and the memory the system can
// still commit; POSIX the physical memory available, within an address
// space limit (ulimit -v) when one is set. False when the system does not
// tell.
bool MemoryLeftForProcess(uint64_t* bytes);

}  // namespace platform
