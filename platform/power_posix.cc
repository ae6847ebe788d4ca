#include "platform/power.h"

namespace platform {

// A batch run on Linux is not suspended by the desktop's idle rules alone;
// nothing to ask for.
bool KeepSystemAwake(bool) { return true; }

}  // namespace platform
