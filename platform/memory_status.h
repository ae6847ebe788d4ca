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

// Lets threads that allocate and free much the same memory for every file
// keep up to about 1 MiB of freed memory each for their next file instead of
// giving it back to the system at once (POSIX with glibc: each return and
// fetch costs page faults and, in a process of many threads, a flush of
// every processor's address cache); blocks of 1 MiB and more are still
// mapped and given back on their own. Nothing elsewhere.
void KeepFreedMemoryForReuse();

}  // namespace platform
