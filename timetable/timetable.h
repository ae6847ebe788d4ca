#pragma once

#include <cstdint>
#include <map>

#include "base/cstring.h"

// What the timetable remembers of one encoded WAV file.
struct TimetableEntry {
  // The WAV file's last-write time when it was encoded (a Windows file
  // time: 100 ns units since 1601-01-01 UTC).
  uint64_t write_time = 0;
  int32_t ratio = 0;  // the compression ratio it was encoded with
};

// WAV file name -> entry, in CString byte order (the order of the file).
using TimetableNames = std::map<CString, TimetableEntry>;

// The file of each output folder that holds its timetable.
inline constexpr char kTimetableFileName[] = "timetable.dat";

// "timetable.dat": 4 bytes that are not interpreted, then records of a
// zero-terminated name followed by the low half, the high half and the ratio
// as little-endian 32-bit words, with no count and no alignment.
namespace timetable_file {

// The offset of the first record.
constexpr int32_t kFirstRecord = 4;

// Reads the record at `position` (below `size`) into `name` and `entry` and
// answers the offset behind it; -1 when the record is cut short by the end
// of the file (a name without its zero byte, or fewer than 12 value bytes).
int32_t ReadRecord(const unsigned char* bytes, int32_t size, int32_t position, CString* name,
                   TimetableEntry* entry);

// Adds the records of a file's bytes to `names` (a later record of a name
// replaces an earlier one). A last record cut short by the end of the file
// (a name without its zero byte, or fewer than 12 value bytes) is dropped;
// every complete record before it is kept. False only when memory runs out.
bool Parse(const unsigned char* bytes, int32_t size, TimetableNames* names);
// The file's length for `names`; 0 when it would not fit in 32 bits.
int32_t SizeOf(const TimetableNames& names);
// Writes the file for `names` into `out`, which holds SizeOf(names) bytes.
// The four leading bytes are written as zeros.
void Write(const TimetableNames& names, unsigned char* out);

}  // namespace timetable_file
