#include "tunepress/serial_number.h"

#include <ctime>

namespace tunepress {

int StreamSerialNow() {
  SerialGenerator generator(static_cast<uint32_t>(std::time(nullptr)));
  return generator.Next();
}

}  // namespace tunepress
