#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "sonBinder.facts", beside the link script: what a run found in each
// source it read, so that the next run need not open a source whose file
// facts are all as they were.
//
//   8 bytes   "SBFACTS" and the layout's number, 2
//   1 byte    1 when a table record follows, else 0
//   [table]   u16 name length, the name (CP932), file facts, u32 text
//             length, the text the table was made from
//   4 bytes   the number of source records
//   records   u16 path length, the path (CP932, as the run forms it),
//             file facts, wave facts
//   8 bytes   the check value of every byte before it (std::hash of them
//             as one string, widened to 64 bits): a damaged file is refused
//
// File facts: size, write time (a Windows file time), modification and
// change times (ns since 1970, signed), file id, device: six 64-bit words.
// Wave facts: channels, sample rate, bits per sample (32-bit each), one
// byte of flags (1: a format the Ogg encoder takes, 2: one sampler loop),
// loop start, loop end, loop play count (32-bit each). All little-endian.
namespace source_facts {

inline constexpr char kFileName[] = "sonBinder.facts";

struct FileFacts {
  uint64_t size = 0;
  uint64_t write_time = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t file_id = 0;
  uint64_t device = 0;
};

// The facts of a WAV source that a run takes from its header.
struct WaveFacts {
  int32_t channels = 0;
  int32_t sample_rate = 0;
  int32_t bits_per_sample = 0;
  bool encodable = false;
  bool loop = false;
  int32_t loop_start = 0;
  int32_t loop_end = 0;
  int32_t loop_play_count = 0;
};

struct SourceRecord {
  std::string path;
  FileFacts file;
  WaveFacts wave;
};

// The table that stands under `name`, and the text it was made from.
struct TableRecord {
  std::string name;
  FileFacts file;
  std::string text;
};

struct Contents {
  bool has_table = false;
  TableRecord table;
  std::vector<SourceRecord> sources;
};

// Reads `size` bytes laid out as above. False, with `*contents` of no use,
// for anything else: another layout, a check value that does not match, a
// length or count beyond the bytes, unknown flags, bytes left over. Never
// reads outside the bytes; throws only std::bad_alloc.
bool Parse(const unsigned char* bytes, size_t size, Contents* contents);
// The bytes of `contents`, check value included; paths and names longer
// than 65535 bytes are left out (a record that cannot be written is a
// source read again), as is a table text of 1 GiB or more.
std::vector<unsigned char> Write(const Contents& contents);

}  // namespace source_facts
