#pragma once

#include <string>
#include <vector>

#include "audio/audio_measurement.h"

// The kinds of problem a measurement can show, in the order they are told.
enum class AudioProblemKind {
  kClipping,
  kTruePeak,
  kDcOffset,
  kHeadSilence,
  kTailSilence,
  kSilent,
  kLoudness,
  kLoudnessSpread,
};
constexpr int kAudioProblemKinds = 8;

// The kind's name as the settings file and the report write it
// ("clipping", "true_peak", ...); Parse answers false for another name.
const char* AudioProblemName(AudioProblemKind kind);
bool ParseAudioProblemName(const std::string& name, AudioProblemKind* kind);

// The limits a row's files are held against. The defaults: EBU R128's
// true-peak ceiling of -1 dBTP; the rest are this program's own. The
// loudness limits apply only when set.
struct AudioLimits {
  double true_peak_max_dbtp = -1.0;
  int clip_run = 3;  // this many consecutive full-scale samples are clipping
  double dc_offset_max_dbfs = -40.0;
  double silence_dbfs = -60.0;
  double head_silence_max_ms = 50.0;
  double tail_silence_max_ms = 500.0;
  bool has_loudness_min = false;
  double loudness_min_lufs = 0;
  bool has_loudness_max = false;
  double loudness_max_lufs = 0;
  bool has_loudness_spread = false;
  double loudness_spread_lu = 0;
  bool off[kAudioProblemKinds] = {};  // kinds switched off

  bool IsOff(AudioProblemKind kind) const { return off[static_cast<int>(kind)]; }
};

struct AudioProblem {
  AudioProblemKind kind;
  std::string text;  // ASCII: what was measured against which limit
};

// The problems of one file's measurement under `limits`, in kind order.
// `loudness_spread` is not decided here: it needs the whole row
// (FindLoudnessSpread).
std::vector<AudioProblem> FindAudioProblems(const AudioMeasurement& m, const AudioLimits& limits);

// The median of the row's integrated loudness values that are finite (a
// file under 400 ms or silent has none): false when there is none.
bool MedianLoudness(const std::vector<double>& lufs, double* median);
// The spread problem of a file of integrated loudness `lufs` in a row of
// median `median`; false when within the limit, unset or off.
bool FindLoudnessSpread(double lufs, double median, const AudioLimits& limits,
                        AudioProblem* problem);
