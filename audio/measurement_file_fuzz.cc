// Feeds arbitrary bytes to the reader of the remembered measurements: it
// must take them whole or not at all, never reading outside them, and what
// it takes must be written back as the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/measurement_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // The version of the seeds (a measurement version taken from the input
  // would let every header through).
  constexpr uint32_t kVersion = 0x01010206;
  RememberedMeasurements records;
  if (measurement_file::Parse(data, size, kVersion, &records) !=
      measurement_file::ReadResult::kRead) {
    if (!records.empty()) std::abort();
    return 0;
  }
  std::string written;
  if (!measurement_file::Write(records, kVersion, &written)) std::abort();
  if (written.size() != size || std::memcmp(written.data(), data, size) != 0) std::abort();
  return 0;
}
