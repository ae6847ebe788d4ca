#pragma once

#include <cstdint>
#include <memory>

#include "base/cstring.h"
#include "base/file_reader.h"

// The facts of one RIFF WAVE source that a run needs: its sample format and
// its sampler loop. The chunks must lie in the fixed order "fmt ", "data",
// then optionally "smpl" directly behind the data, each right behind the
// last byte of the one before (no pad byte is skipped).
class CWaveFile {
 public:
  // Reads the file at `path` (CP932). On failure shows "[path] message" with
  // ErrorBox and answers null. Nothing outside the file or outside a chunk
  // is ever read; the sample data itself is skipped unread, but a data chunk
  // that claims more bytes than the file holds is refused.
  static std::unique_ptr<CWaveFile> Read(const CString& path);
  // The same reading from a file already open in `reader`, with nothing
  // shown: on failure answers null and sets *failure to the text that Read
  // would show after "[path] ". The reader stays open for further reads.
  static std::unique_ptr<CWaveFile> ReadFrom(CFileReader& reader, const char** failure);

  int32_t channels = 0;
  int32_t sample_rate = 0;
  int32_t bits_per_sample = 0;
  // True when the format chunk describes a format the Ogg encoder takes
  // (encodable_format.h): what an "ogg" row needs beyond its link kind's
  // rules.
  bool encodable = false;
  // Where the sample data lies in the file: its first byte and its size
  // (inside the file, as the reader checked).
  uint32_t data_offset = 0;
  uint32_t data_size = 0;
  // True when a "smpl" chunk directly follows the data and holds exactly one
  // loop; the three values below are that loop's, as stored, and 0 otherwise.
  bool loop = false;
  int32_t loop_start = 0;
  int32_t loop_end = 0;
  int32_t loop_play_count = 0;
};
