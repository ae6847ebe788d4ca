#pragma once

// What a run must write, built from the description of the run alone (not
// from the program's code): QPK volumes, the .wai and .bgi tables and
// "timetable.dat", byte for byte.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// The last-write time of a file on disk as a Windows file time.
uint64_t FileTime(const std::string& system_path);

// One file stored by a run, in registration order.
struct StoredFile {
  int volume;               // drive index + 1
  int32_t link;             // link number
  std::string system_path;  // where its bytes are on disk (UTF-8)
  std::string name;         // the name stored in its entry header (CP932)
  int32_t category = 0;     // kind W
  int32_t loop_start = 0;   // kind B
  int32_t loop_end = 0;
  int32_t play_count = 0;
};

// Volume file name (base + letter + ".qpk") -> its bytes, for every volume
// that holds files.
std::map<std::string, std::string> ExpectedVolumes(const std::string& base_name,
                                                   const std::vector<StoredFile>& files);
// The compiled kind W table for the stored files.
std::string ExpectedWai(const std::vector<StoredFile>& files);
// The nibble-swapped kind B table for the stored files.
std::string ExpectedBgi(const std::vector<StoredFile>& files);

struct EncodedFile {
  std::string wav_name;  // CP932, as listed
  uint64_t write_time;   // of the WAV file when it was encoded
  int32_t ratio;
};
// Bytes 4 onward of "timetable.dat" (the first four are not interpreted).
std::string ExpectedTimetableRecords(std::vector<EncodedFile> files);

}  // namespace e2e
