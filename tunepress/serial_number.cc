/*
 * Draws one number from a local generator seeded anew on each call, so equal seeds give equal
 * serials and nothing is kept.
 */
#include "tunepress/serial_number.h"

#include <ctime>

#include "platform/source_date_epoch.h"

namespace tunepress {

int StreamSerialNow() {
  uint64_t seconds = 0;
  const uint32_t seed = platform::SourceDateEpochSeconds(&seconds)
                            ? static_cast<uint32_t>(seconds)
                            : static_cast<uint32_t>(std::time(nullptr));
  CSerialGenerator generator(seed);
  return generator.Next();
}

}  // namespace tunepress
