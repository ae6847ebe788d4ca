#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "audio/audio_measurement.h"

// What a run remembers of one source's measurement: the version of the
// file it measured (its size and last-write time as the run's open found
// them) and the measurement, whose silence_dbfs is the silence level it
// was measured against. A later run takes it for a file of exactly this
// size, time and silence level.
struct RememberedMeasurement {
  uint64_t size = 0;
  uint64_t write_time = 0;
  AudioMeasurement measurement;
};

// Source path (CP932, the row's folder as the script writes it followed by
// the file's name) -> what is remembered of it, in byte order.
using RememberedMeasurements = std::map<std::string, RememberedMeasurement>;

// The file in the script's folder that holds them.
inline constexpr char kMeasurementFileName[] = "sonBinder.audio";

// The file's bytes (integers little-endian, levels IEEE-754 doubles):
//   offset  size  contents
//   0       8     "SBAUDIO1"
//   8       4     format version (1)
//   12      4     measurement version (LoudnessMeterVersion: this
//                 program's measuring code and libebur128's version)
//   16      4     record count
//   20      32    SHA-256 of every byte from 52 to the end
//   52            the records, in byte order of their paths, each:
//                   2 path length (1 to 1023), the path's bytes;
//                   8 size, 8 write time, 8 silence level;
//                   4 channels (1 to 64), 4 rate, 4 bits, 8 frames;
//                   8 each: seconds, lufs, max momentary, true peak, sample
//                   peak, head silence, tail silence; 1 silent (0 or 1);
//                   per channel: 4 longest full-scale run, 8 DC offset.
// A file of another format or measurement version, cut short, with bytes
// behind its last record, of another checksum or with a value no
// measurement has (NaN, a rate outside the meter's range, records out of
// order) is not taken at all: nothing of it is trusted.
namespace measurement_file {

enum class ReadResult {
  kRead,          // every record taken
  kForeign,       // not a measurement file
  kOtherVersion,  // of another format or measurement version
  kDamaged,       // ours, but cut short, altered or with a bad record
};

// Reads `size` bytes at `bytes`, written for measurement version
// `version`, into *records (emptied first; left empty unless kRead). Never
// reads outside bytes[0, size). False only when memory runs out.
ReadResult Parse(const unsigned char* bytes, size_t size, uint32_t version,
                 RememberedMeasurements* records);
// The file's bytes for `records` under `version`. False when a record
// cannot be written (a path of no byte or over 1023, a channel count
// outside 1 to 64 or not that of its per-channel values) or the checksum
// failed.
bool Write(const RememberedMeasurements& records, uint32_t version, std::string* bytes);

}  // namespace measurement_file
