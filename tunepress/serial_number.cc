#include "tunepress/serial_number.h"

#include <cstdlib>
#include <ctime>

namespace tunepress {

bool ParseSourceDateEpoch(const char* text, uint32_t* seed) {
  if (text == nullptr || *text == '\0') return false;
  uint32_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10u + static_cast<uint32_t>(*p - '0');  // wraps modulo 2^32
  }
  *seed = value;
  return true;
}

int StreamSerialNow() {
  // getenv only reads the environment; the program never changes it while
  // encoders run.
  uint32_t seed = 0;
  if (!ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), &seed)) {
    seed = static_cast<uint32_t>(std::time(nullptr));
  }
  SerialGenerator generator(seed);
  return generator.Next();
}

}  // namespace tunepress
