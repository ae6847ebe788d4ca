#include <signal.h>

#include "platform/file_size_limit.h"

namespace platform {

// The system ends a process that writes past RLIMIT_FSIZE with SIGXFSZ;
// ignored, the write fails with EFBIG instead.
void FailWritesPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
