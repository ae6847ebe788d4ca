#include "platform/file_size_limit.h"

namespace platform {

// Windows has no per-process limit on the size of written files.
void FailWritesPastFileSizeLimit() {}

}  // namespace platform
