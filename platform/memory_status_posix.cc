#include <sys/resource.h>
#include <unistd.h>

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

}  // namespace platform
