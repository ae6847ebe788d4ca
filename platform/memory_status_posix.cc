#include <sys/resource.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

#include "platform/memory_status.h"

namespace platform {

bool MemoryLeftForProcess(uint64_t* bytes) {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return false;
  *bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    *bytes = std::min<uint64_t>(*bytes, limit.rlim_cur);
  }
  return true;
}

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
  constexpr int kKeptBytes = 1024 * 1024;
  // Fixing the trim threshold also fixes the mapping threshold (no longer
  // raised by the sizes freed): both are set.
  ::mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  ::mallopt(M_MMAP_THRESHOLD, kKeptBytes);
#endif
}

}  // namespace platform
