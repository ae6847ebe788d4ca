/*
 * Judges the measurement of a file against the limits and words each breach as one line of text.
 * FindAudioProblems handles what a single file can show. The spread takes two more steps:
 * MedianLoudness over the whole row first, then FindLoudnessSpread for a file against that median.
 * The functions keep no state, and the name table ties the kinds to the words used for them
 * outside the program.
 */
#include "audio/audio_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "printf_format.h"

namespace {

// Indexed by the value of AudioProblemKind, so the order must be that of the enum. A kind added
// there without a name here would leave a null pointer at the end, which ParseAudioProblemName
// would then compare with a string.
const char* const kNames[kAudioProblemKinds] = {
    "clipping",     "true_peak", "dc_offset", "head_silence",
    "tail_silence", "silent",    "loudness",  "loudness_spread",
};

// A problem whose text is printf-formatted.
AudioProblem Problem(AudioProblemKind kind, const char* format, ...) SONBINDER_PRINTF(2, 3);
AudioProblem Problem(AudioProblemKind kind, const char* format, ...) {
  // vsnprintf cuts a longer text to 199 characters and still ends it with a zero, so a long
  // message is shortened and never overruns.
  char text[200];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  return {kind, text};
}

}  // namespace

const char* AudioProblemName(AudioProblemKind kind) { return kNames[static_cast<int>(kind)]; }

// The match is exact, including case. On false `*kind` keeps its old value.
bool ParseAudioProblemName(const std::string& name, AudioProblemKind* kind) {
  for (int i = 0; i < kAudioProblemKinds; ++i) {
    if (name == kNames[i]) {
      *kind = static_cast<AudioProblemKind>(i);
      return true;
    }
  }
  return false;
}

std::vector<AudioProblem> FindAudioProblems(const AudioMeasurement& m, const AudioLimits& limits) {
  std::vector<AudioProblem> problems;
  if (!limits.IsOff(AudioProblemKind::kClipping)) {
    for (size_t c = 0; c < m.clip_run.size(); ++c) {
      // A limit of 0 or less turns the check off; it also keeps a negative value from becoming a
      // huge one in the cast. Reaching the limit is enough: with 3, a run of 3 is clipping and a
      // run of 2 isn't.
      if (limits.clip_run > 0 && m.clip_run[c] >= static_cast<uint32_t>(limits.clip_run)) {
        problems.push_back(
            Problem(AudioProblemKind::kClipping,
                    "clipping: %u consecutive full-scale samples in channel %d (limit %d)",
                    m.clip_run[c], static_cast<int>(c) + 1, limits.clip_run));
        break;  // one line per file: the first channel that clips
      }
    }
  }
  // The limit itself is allowed, here and in the checks below: -1.00 passes, -0.99 doesn't. A peak
  // of -infinity is above no finite limit.
  if (!limits.IsOff(AudioProblemKind::kTruePeak) && m.true_peak_dbtp > limits.true_peak_max_dbtp) {
    problems.push_back(Problem(AudioProblemKind::kTruePeak, "true_peak: %.2f dBTP, above %.2f dBTP",
                               m.true_peak_dbtp, limits.true_peak_max_dbtp));
  }
  if (!limits.IsOff(AudioProblemKind::kDcOffset)) {
    for (size_t c = 0; c < m.dc_offset_dbfs.size(); ++c) {
      if (m.dc_offset_dbfs[c] > limits.dc_offset_max_dbfs) {
        problems.push_back(Problem(
            AudioProblemKind::kDcOffset, "dc_offset: %.2f dBFS in channel %d, above %.2f dBFS",
            m.dc_offset_dbfs[c], static_cast<int>(c) + 1, limits.dc_offset_max_dbfs));
        // Like clipping, one line per file, for the first channel over the limit and not the worst
        // one. Channels are counted from 1 in the text.
        break;
      }
    }
  }
  // In a silent file both silences are the whole duration, so they would repeat the same finding.
  // They are passed over even when kSilent is switched off.
  if (m.silent) {
    if (!limits.IsOff(AudioProblemKind::kSilent)) {
      problems.push_back(Problem(AudioProblemKind::kSilent, "silent: no sample above %.1f dBFS",
                                 limits.silence_dbfs));
    }
  } else {
    if (!limits.IsOff(AudioProblemKind::kHeadSilence) &&
        m.head_silence_ms > limits.head_silence_max_ms) {
      problems.push_back(Problem(AudioProblemKind::kHeadSilence,
                                 "head_silence: %.1f ms before the first sound, more than %.1f ms",
                                 m.head_silence_ms, limits.head_silence_max_ms));
    }
    if (!limits.IsOff(AudioProblemKind::kTailSilence) &&
        m.tail_silence_ms > limits.tail_silence_max_ms) {
      problems.push_back(Problem(AudioProblemKind::kTailSilence,
                                 "tail_silence: %.1f ms after the last sound, more than %.1f ms",
                                 m.tail_silence_ms, limits.tail_silence_max_ms));
    }
  }
  // Loudness that couldn't be measured is -infinity and would otherwise fall below any minimum.
  if (!limits.IsOff(AudioProblemKind::kLoudness) && std::isfinite(m.lufs)) {
    if (limits.has_loudness_min && m.lufs < limits.loudness_min_lufs) {
      problems.push_back(Problem(AudioProblemKind::kLoudness,
                                 "loudness: %.2f LUFS, below %.2f LUFS", m.lufs,
                                 limits.loudness_min_lufs));
    } else if (limits.has_loudness_max && m.lufs > limits.loudness_max_lufs) {
      problems.push_back(Problem(AudioProblemKind::kLoudness,
                                 "loudness: %.2f LUFS, above %.2f LUFS", m.lufs,
                                 limits.loudness_max_lufs));
    }
  }
  return problems;
}

bool MedianLoudness(const std::vector<double>& lufs, double* median) {
  std::vector<double> finite;
  for (double v : lufs) {
    // Values of -infinity would sort to the front and pull the median down, so they are left out
    // before the count is taken.
    if (std::isfinite(v)) finite.push_back(v);
  }
  // `*median` isn't written in this case, so the caller must look at the answer first.
  if (finite.empty()) return false;
  std::sort(finite.begin(), finite.end());
  const size_t n = finite.size();
  *median = n % 2 == 1 ? finite[n / 2] : (finite[n / 2 - 1] + finite[n / 2]) / 2;
  return true;
}

bool FindLoudnessSpread(double lufs, double median, const AudioLimits& limits,
                        AudioProblem* problem) {
  if (!limits.has_loudness_spread || limits.IsOff(AudioProblemKind::kLoudnessSpread) ||
      !std::isfinite(lufs)) {
    return false;
  }
  const double distance = lufs - median;
  // Counts in both directions, and the limit itself is within. With a median of -23 and a limit of
  // 3, files from -26 to -20 pass; one at -15 is +8.00 away and is told.
  if (std::fabs(distance) <= limits.loudness_spread_lu) return false;
  *problem = Problem(AudioProblemKind::kLoudnessSpread,
                     "loudness_spread: %.2f LUFS, %+.2f LU from the row's median %.2f LUFS "
                     "(limit %.2f LU)",
                     lufs, distance, median, limits.loudness_spread_lu);
  return true;
}
