#include "app/encoding_threads.h"

int ThreadsWithinMemory(int wanted, bool memory_known, uint64_t memory_left,
                        uint64_t largest_source) {
  if (wanted < 1) wanted = 1;
  if (!memory_known) return wanted;
  const uint64_t per_thread = 2 * largest_source + kEncoderWorkingBytes;
  const uint64_t usable =
      memory_left > kProgramReserveBytes ? memory_left - kProgramReserveBytes : 0;
  const uint64_t fits = usable / per_thread;
  if (fits < 1) return 1;  // one at a time is the least a row can do
  return fits < static_cast<uint64_t>(wanted) ? static_cast<int>(fits) : wanted;
}
