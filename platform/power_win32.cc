/*
 * Sets or clears the calling thread's request to stay awake.
 */
#include <windows.h>

#include "platform/power.h"

namespace platform {

bool KeepSystemAwake(bool awake) {
  const EXECUTION_STATE state = ES_CONTINUOUS | (awake ? ES_SYSTEM_REQUIRED : 0);
  // The call returns the previous state, or 0 on failure.
  return ::SetThreadExecutionState(state) != 0;
}

}  // namespace platform
