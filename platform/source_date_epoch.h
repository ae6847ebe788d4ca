#pragma once

#include <cstdint>

#include "platform/file_system.h"

// SOURCE_DATE_EPOCH, as the reproducible-builds convention has it: when it
// is set to a plain decimal number of seconds since 1970-01-01 00:00 UTC,
// the run takes its clock readings from it (the Ogg serial number) and
// leaves no file it writes with a later last-write time, so that the same
// sources give the same bytes on every run and every machine. Without it
// (or with any other value) nothing changes. The environment is read on
// every call and never changed.
namespace platform {

// True with the number in *seconds when `text` is one or more ASCII digits
// and nothing else; a number beyond 64 bits is taken as the largest 64-bit
// one. False for null, empty or anything else.
bool ParseSourceDateEpoch(const char* text, uint64_t* seconds);
// The seconds of the environment's SOURCE_DATE_EPOCH; false when it is
// unset or not a number.
bool SourceDateEpochSeconds(uint64_t* seconds);
// The clamp for a file that has just been written in full: when
// SOURCE_DATE_EPOCH is a number and the file's last-write time is later than
// that time, the file gets that time. True when nothing was to be done or
// the time was set; false when the file's time could not be read or set.
// ClampFileWriteTime takes the file open for writing, ClampPathWriteTime the
// plain file `path`.
bool ClampFileWriteTime(FileHandle file);
bool ClampPathWriteTime(const char* path);
// True when the clamp would leave a file of last-write time `file_time` as
// it is: no SOURCE_DATE_EPOCH, or a time not later than it. A file kept
// from an earlier run instead of written again must pass this too.
bool IsWithinSourceDateEpoch(uint64_t file_time);

}  // namespace platform
