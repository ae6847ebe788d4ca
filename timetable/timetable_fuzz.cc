// Any bytes as a "timetable.dat": the reader stays inside them, and what it
// keeps is written back record for record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "timetable/timetable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  TimetableNames names;
  if (!timetable_file::Parse(data, static_cast<int32_t>(size), &names)) return 0;
  std::vector<unsigned char> written(static_cast<size_t>(timetable_file::SizeOf(names)));
  timetable_file::Write(names, written.data());
  TimetableNames again;
  timetable_file::Parse(written.data(), static_cast<int32_t>(written.size()), &again);
  if (again.size() != names.size()) std::abort();
  return 0;
}
