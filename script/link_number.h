#pragma once

#include <cstdint>

#include "archive_linker_interface.h"
#include "base/cstring.h"

// How a file of a script row is numbered and placed in the archive: its link
// number is the number in its file name plus the row's link offset; its
// volume is the row's drive letter, a to z giving volumes 1 to 26. Every
// caller that numbers or places a file (the run, the check-only run, the
// inspector's comparison with a script, the linker client) takes these rules
// from here; the bounds are the archive's own (archive_linker_interface.h).

// The first run of decimal digits in `name`, double-byte characters stepped
// over whole (a trail byte is never a digit of its own); -1 when there is
// none. A run too large for 32 bits gives INT32_MAX, which no offset brings
// back into range.
int32_t FileNumberOf(const CString& name);
// The same for the `length` bytes of `name`.
int32_t FileNumberOf(const char* name, int length);

// A file's link number, from its name and its row's offset.
struct LinkNumber {
  bool numbered = false;  // the name holds a digit; nothing below counts without one
  // The name's number plus the offset, taken in 64 bits, never wrapped.
  int64_t sum = 0;
  // What is registered: `sum` when the name's number and the sum both fit
  // 32 bits, else -1 (a number no registration accepts).
  int32_t link = -1;
  // `link` is one the archive takes: 1 to kArchiveHighestLink.
  bool accepted = false;
};
LinkNumber LinkNumberOf(const CString& name, int32_t link_offset);
LinkNumber LinkNumberOf(const char* name, int length, int32_t link_offset);

// The volume of drive index `drive_index` (0 for drive letter a): 1 to
// kArchiveVolumeCount, or 0, which the archive refuses, for an index outside
// a to z.
int32_t VolumeOfDrive(int32_t drive_index);
