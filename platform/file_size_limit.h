#pragma once

// A limit on the size of the files a process may write (`ulimit -f`).
namespace platform {

// From this call on, a write past the limit fails like any other failed
// write (WriteFile answers false, nothing of it beyond the limit is kept)
// instead of ending the process. Affects every thread of the process,
// loaded components included. Called once, before the first file is
// written. Where the system has no such limit, does nothing.
void FailWritesPastFileSizeLimit();

}  // namespace platform
