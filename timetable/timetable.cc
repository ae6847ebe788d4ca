#include "timetable/timetable.h"

#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "little_endian.h"

namespace timetable_file {
namespace {

constexpr int32_t kValueBytes = 12;

// The values of the record at `position` into `entry`; the offset behind
// the record, or -1 when it is cut short.
int32_t ReadValues(const unsigned char* bytes, int32_t size, int32_t position,
                   TimetableEntry* entry) {
  const void* zero = std::memchr(bytes + position, 0, static_cast<size_t>(size - position));
  if (zero == nullptr) return -1;  // the last name has no zero byte
  int32_t name_end = static_cast<int32_t>(static_cast<const unsigned char*>(zero) - bytes);
  if (size - (name_end + 1) < kValueBytes) return -1;  // its values are cut short
  const unsigned char* values = bytes + name_end + 1;
  // The file keeps the time as its low half, then its high half.
  entry->write_time = static_cast<uint64_t>(ReadLe32(values + 4)) << 32 | ReadLe32(values);
  entry->ratio = static_cast<int32_t>(ReadLe32(values + 8));
  return name_end + 1 + kValueBytes;
}

}  // namespace

int32_t ReadRecord(const unsigned char* bytes, int32_t size, int32_t position, CString* name,
                   TimetableEntry* entry) {
  const int32_t next = ReadValues(bytes, size, position, entry);
  if (next >= 0) *name = reinterpret_cast<const char*>(bytes + position);
  return next;
}

bool Parse(const unsigned char* bytes, int32_t size, TimetableNames* names) {
  int32_t position = kFirstRecord;
  while (position < size) {
    TimetableEntry entry;
    const int32_t next = ReadValues(bytes, size, position, &entry);
    if (next < 0) break;
    try {
      // Written in key order: each record goes at the end, found there
      // without a search, its name made once, in its node. A name written
      // twice keeps its last record.
      const auto record = names->emplace_hint(
          names->end(), std::piecewise_construct,
          std::forward_as_tuple(reinterpret_cast<const char*>(bytes + position)),
          std::forward_as_tuple());
      record->second = entry;
    } catch (const std::bad_alloc&) {
      return false;
    }
    position = next;
  }
  return true;
}

int32_t SizeOf(const TimetableNames& names) {
  int64_t size = kFirstRecord;
  for (const auto& record : names) {
    size += record.first.GetLength() + 1 + kValueBytes;
    if (size > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(size);
}

void Write(const TimetableNames& names, unsigned char* out) {
  unsigned char* p = WriteLe32(out, 0);
  for (const auto& record : names) {
    size_t length = static_cast<size_t>(record.first.GetLength());
    std::memcpy(p, record.first.GetText(), length + 1);
    p += length + 1;
    p = WriteLe32(p, static_cast<uint32_t>(record.second.write_time));
    p = WriteLe32(p, static_cast<uint32_t>(record.second.write_time >> 32));
    p = WriteLe32(p, static_cast<uint32_t>(record.second.ratio));
  }
}

}  // namespace timetable_file
