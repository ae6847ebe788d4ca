#include "platform/http_body.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace platform {

BodyAppend AppendWithinBound(std::string* body, const char* data, size_t size, uint64_t most_bytes,
                             uint64_t announced) {
  if (size > most_bytes - body->size()) return BodyAppend::kPastBound;
  const uint64_t needed = body->size() + static_cast<uint64_t>(size);
  try {
    if (needed > body->capacity()) {
      // Twice what it holds, as a string grows, or the announced length
      // when that is more and will hold the whole body; never past the
      // bound. A string asked to reserve less than twice its capacity takes
      // twice all the same, so the bytes move to a new string reserved
      // exactly.
      uint64_t grown = std::max<uint64_t>(needed, 2 * static_cast<uint64_t>(body->capacity()));
      if (announced != kNoAnnouncedLength && announced >= needed && announced <= most_bytes) {
        grown = std::max(grown, announced);
      }
      grown = std::min(grown, most_bytes);
      std::string bigger;
      bigger.reserve(static_cast<size_t>(grown));
      bigger.append(*body);
      body->swap(bigger);
    }
    body->append(data, size);
  } catch (const std::bad_alloc&) {
    return BodyAppend::kNoMemory;
  } catch (const std::length_error&) {
    return BodyAppend::kNoMemory;
  }
  return BodyAppend::kAppended;
}

}  // namespace platform
