#pragma once

// Keeping the machine from sleeping while a run goes: a long encode on a
// workstation left alone must not be suspended half-way.
namespace platform {

// With true, the system does not sleep for want of input until called
// again with false (Windows: SetThreadExecutionState with ES_CONTINUOUS |
// ES_SYSTEM_REQUIRED, which belongs to the calling thread: call both on
// the same thread). POSIX: nothing. False when the system refused.
bool KeepSystemAwake(bool awake);

}  // namespace platform
