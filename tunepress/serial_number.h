#pragma once

#include <cstdint>

namespace tunepress {

// The classic linear congruential generator of range 0 to 32767
// (state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF), kept
// here so that no process-wide generator is reseeded and every platform
// gives the same numbers. Each caller holds its own: nothing is shared
// between encodings, so encoders on several threads never meet here.
class CSerialGenerator {
 public:
  explicit CSerialGenerator(uint32_t seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

// The serial number of a stream encoded now: the first value of the
// generator seeded with SOURCE_DATE_EPOCH when that is set to a number of
// seconds (platform/source_date_epoch.h), and otherwise with the current
// time in seconds, either taken modulo 2^32. Encodings within
// the same second get the same number. Safe to call from several threads.
int StreamSerialNow();

}  // namespace tunepress
