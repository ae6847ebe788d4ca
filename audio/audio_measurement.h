#pragma once

#include <cstdint>
#include <vector>

// What is measured of one source's sample data (loudness_meter.h). Levels
// are in dB against full scale; a level with no sound to measure (a silent
// file's peaks, a file shorter than one 400 ms block) is -infinity, which
// the report writes as null.
struct AudioMeasurement {
  int32_t channels = 0;
  int32_t sample_rate = 0;
  int32_t bits_per_sample = 0;
  uint64_t frames = 0;
  double seconds = 0;
  // Integrated loudness (BS.1770 gated, LUFS) and the highest momentary
  // loudness (400 ms windows every 100 ms); -infinity under 400 ms.
  double lufs = 0;
  double max_momentary_lufs = 0;
  double true_peak_dbtp = 0;    // the highest over the channels
  double sample_peak_dbfs = 0;  // the highest over the channels
  // Per channel: the longest run of consecutive samples at full scale
  // (either extreme), and the mean sample value (DC offset) in dBFS.
  std::vector<uint32_t> clip_run;
  std::vector<double> dc_offset_dbfs;
  // The level that silence is measured against (dBFS), and what lies below
  // it: before the first and after the last sample of any channel whose
  // magnitude is above it. `silent` when no sample is; the two silences are
  // then the whole duration.
  double silence_dbfs = -60;
  double head_silence_ms = 0;
  double tail_silence_ms = 0;
  bool silent = false;
};
