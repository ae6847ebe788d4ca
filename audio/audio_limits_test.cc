/*
 * Checks the limits by starting from a measurement without problems and spoiling one or more
 * values in each case. A table gives the change, the kinds expected and sometimes the exact text
 * of the first problem. The loudness spread needs a median and so has a test of its own, as have
 * the names of the kinds.
 */
#include "audio/audio_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using K = AudioProblemKind;

// A clean stereo measurement that breaks no default limit.
AudioMeasurement Clean() {
  // Each value keeps clear of its default limit: the peak is 2 dB under -1, the offsets are 50 dB
  // under -40, and 10 ms and 100 ms of silence stand against 50 and 500. A case therefore shows
  // only what it changes. Loudness has no default limit.
  AudioMeasurement m;
  m.channels = 2;
  m.sample_rate = 44100;
  m.bits_per_sample = 16;
  m.frames = 44100;
  m.seconds = 1;
  m.lufs = -20;
  m.max_momentary_lufs = -18;
  m.true_peak_dbtp = -3;
  m.sample_peak_dbfs = -3.2;
  m.clip_run = {0, 0};
  m.dc_offset_dbfs = {-90, -90};
  m.head_silence_ms = 10;
  m.tail_silence_ms = 100;
  return m;
}

// `change` is a plain function pointer, so the lambdas in the table can't capture anything; they
// get the measurement and the limits to alter. `kinds` must match in full and in order, so an
// unexpected extra problem fails the case too.
struct LimitCase {
  const char* name;
  void (*change)(AudioMeasurement*, AudioLimits*);
  std::vector<K> kinds;
  const char* first_text;  // null: not checked
};

const LimitCase kCases[] = {
    {"clean", [](AudioMeasurement*, AudioLimits*) {}, {}, nullptr},
    {"two full-scale samples in a row are not clipping",
     [](AudioMeasurement* m, AudioLimits*) {
       // One under the default limit of 3, the nearest value that must pass.
       m->clip_run = {2, 0};
     },
     {},
     nullptr},
    {"three are",
     [](AudioMeasurement* m, AudioLimits*) {
       // Only the second channel clips, which shows that the search goes past a clean first
       // channel and that the text counts channels from 1.
       m->clip_run = {0, 3};
     },
     {K::kClipping},
     "clipping: 3 consecutive full-scale samples in channel 2 (limit 3)"},
    {"clip_run raised to 4",
     [](AudioMeasurement* m, AudioLimits* l) {
       // Both channels would clip at the default of 3, so it is the raised limit that lets them
       // pass.
       m->clip_run = {3, 3};
       l->clip_run = 4;
     },
     {},
     nullptr},
    {"true peak at the ceiling",
     [](AudioMeasurement* m, AudioLimits*) { m->true_peak_dbtp = -1.0; },
     {},
     nullptr},
    {"true peak above it",
     [](AudioMeasurement* m, AudioLimits*) { m->true_peak_dbtp = -0.5; },
     {K::kTruePeak},
     "true_peak: -0.50 dBTP, above -1.00 dBTP"},
    {"DC offset",
     [](AudioMeasurement* m, AudioLimits*) {
       m->dc_offset_dbfs = {-90, -30};
     },
     {K::kDcOffset},
     "dc_offset: -30.00 dBFS in channel 2, above -40.00 dBFS"},
    {"head silence of 50 ms is allowed",
     [](AudioMeasurement* m, AudioLimits*) { m->head_silence_ms = 50; },
     {},
     nullptr},
    {"head silence",
     [](AudioMeasurement* m, AudioLimits*) { m->head_silence_ms = 80; },
     {K::kHeadSilence},
     "head_silence: 80.0 ms before the first sound, more than 50.0 ms"},
    {"tail silence",
     [](AudioMeasurement* m, AudioLimits*) { m->tail_silence_ms = 501; },
     {K::kTailSilence},
     "tail_silence: 501.0 ms after the last sound, more than 500.0 ms"},
    {"silent instead of the two silences",
     [](AudioMeasurement* m, AudioLimits*) {
       m->silent = true;
       // 1000 ms is over both silence limits, 50 and 500, yet only `silent` may be told.
       m->head_silence_ms = m->tail_silence_ms = 1000;
     },
     {K::kSilent},
     "silent: no sample above -60.0 dBFS"},
    {"loudness not limited by default",
     [](AudioMeasurement* m, AudioLimits*) { m->lufs = -5; },
     {},
     nullptr},
    {"loudness above the maximum",
     [](AudioMeasurement* m, AudioLimits* l) {
       // 1 LU over the maximum; the flag must be set along with the value, or the value is
       // ignored.
       m->lufs = -15;
       l->has_loudness_max = true;
       l->loudness_max_lufs = -16;
     },
     {K::kLoudness},
     "loudness: -15.00 LUFS, above -16.00 LUFS"},
    {"loudness below the minimum",
     [](AudioMeasurement* m, AudioLimits* l) {
       m->lufs = -30;
       l->has_loudness_min = true;
       l->loudness_min_lufs = -26;
     },
     {K::kLoudness},
     "loudness: -30.00 LUFS, below -26.00 LUFS"},
    {"no loudness (under 400 ms) is never out of range",
     [](AudioMeasurement* m, AudioLimits* l) {
       // -infinity is less than -26, so without the test for a finite value this would be told as
       // too quiet.
       m->lufs = -std::numeric_limits<double>::infinity();
       l->has_loudness_min = true;
       l->loudness_min_lufs = -26;
     },
     {},
     nullptr},
    {"kinds switched off",
     [](AudioMeasurement* m, AudioLimits* l) {
       // Clipping is far over its limit but off; the true peak next to it must still be told, so
       // the switch works for one kind alone.
       m->clip_run = {9, 9};
       m->true_peak_dbtp = 0.5;
       l->off[static_cast<int>(K::kClipping)] = true;
     },
     {K::kTruePeak},
     nullptr},
    {"every kind at once, in kind order",
     [](AudioMeasurement* m, AudioLimits* l) {
       // The loudness of -20 comes from Clean and is above the maximum of -30 set here. `silent`
       // can't join in, since it takes the place of the two silences, and the spread isn't decided
       // by FindAudioProblems.
       m->clip_run = {5, 0};
       m->true_peak_dbtp = 0.1;
       m->dc_offset_dbfs = {-20, -20};
       m->head_silence_ms = 60;
       m->tail_silence_ms = 600;
       l->has_loudness_max = true;
       l->loudness_max_lufs = -30;
     },
     {K::kClipping, K::kTruePeak, K::kDcOffset, K::kHeadSilence, K::kTailSilence, K::kLoudness},
     nullptr},
};

TEST(AudioLimitsTest, ProblemsOfMeasurementsUnderLimits) {
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Measurement and limits are made anew for each case, so no change leaks into the next.
    AudioMeasurement m = Clean();
    AudioLimits limits;
    c.change(&m, &limits);
    const std::vector<AudioProblem> problems = FindAudioProblems(m, limits);
    std::vector<K> kinds;
    for (const AudioProblem& p : problems) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, c.kinds);
    // The kinds are checked with EXPECT, which goes on after a failure; the test for empty keeps
    // problems[0] from reading past an empty list.
    if (c.first_text != nullptr && !problems.empty()) {
      EXPECT_EQ(problems[0].text, c.first_text);
    }
  }
}

TEST(AudioLimitsTest, LoudnessSpreadAgainstTheRowsMedian) {
  double median = 0;
  EXPECT_FALSE(MedianLoudness({-std::numeric_limits<double>::infinity()}, &median));
  // The three finite values sort to -30, -22, -20 and the middle one is -22. Were -infinity
  // counted as a fourth, the result would be -26.
  ASSERT_TRUE(MedianLoudness({-20, -30, -22, -std::numeric_limits<double>::infinity()}, &median));
  EXPECT_DOUBLE_EQ(median, -22);
  // An even count: -30, -24, -22, -20 gives the mean of -24 and -22.
  ASSERT_TRUE(MedianLoudness({-20, -24, -22, -30}, &median));
  EXPECT_DOUBLE_EQ(median, -23);

  AudioLimits limits;
  // Starts as another kind, so the check of kLoudnessSpread below proves that the problem was
  // written.
  AudioProblem problem{K::kClipping, ""};
  // 13 LU away from the median, and still no problem while has_loudness_spread is false.
  EXPECT_FALSE(FindLoudnessSpread(-10, -23, limits, &problem)) << "unset: not checked";
  limits.has_loudness_spread = true;
  limits.loudness_spread_lu = 3;
  EXPECT_FALSE(FindLoudnessSpread(-20, -23, limits, &problem)) << "3 LU is within";
  ASSERT_TRUE(FindLoudnessSpread(-15, -23, limits, &problem));
  EXPECT_EQ(problem.kind, K::kLoudnessSpread);
  EXPECT_EQ(
      problem.text,
      "loudness_spread: -15.00 LUFS, +8.00 LU from the row's median -23.00 LUFS (limit 3.00 LU)");
  // Limit and distance stay as they were in the call that found a problem; only the switch
  // differs.
  limits.off[static_cast<int>(K::kLoudnessSpread)] = true;
  EXPECT_FALSE(FindLoudnessSpread(-15, -23, limits, &problem));
}

TEST(AudioLimitsTest, KindNamesRoundTrip) {
  // This alone would also pass with two names exchanged in the table, as both directions read the
  // same one. The literal name at the end of the test ties the last entry to its kind.
  for (int i = 0; i < kAudioProblemKinds; ++i) {
    K kind = K::kClipping;
    ASSERT_TRUE(ParseAudioProblemName(AudioProblemName(static_cast<K>(i)), &kind));
    EXPECT_EQ(static_cast<int>(kind), i);
  }
  K kind = K::kClipping;
  // Names are matched with their case, and an empty name is no kind.
  EXPECT_FALSE(ParseAudioProblemName("Clipping", &kind));
  EXPECT_FALSE(ParseAudioProblemName("", &kind));
  EXPECT_STREQ(AudioProblemName(K::kLoudnessSpread), "loudness_spread");
}

}  // namespace
