#include "platform/file_system.h"

#include <chrono>
#include <ratio>

namespace platform {

uint64_t NowAsFileTime() {
  // The system clock counts from the Unix epoch on every system we build for.
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, kFileTimeTicksPerSecond>>;
  const Ticks since_epoch =
      std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochAsFileTime + static_cast<uint64_t>(since_epoch.count());
}

}  // namespace platform
