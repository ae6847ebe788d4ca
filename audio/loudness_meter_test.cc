/*
 * Builds sounds from formulas, runs them through CLoudnessMeter and compares the results with
 * figures worked out by hand and with libebur128 called directly. Make writes each sample twice
 * from one rounding, as PCM bytes for Measure and as doubles for Direct, so both paths measure the
 * same signal. Measure goes through Start, Feed and Finish in blocks of a chosen size. The table
 * of sounds also passes through FindAudioProblems with the default limits, which ties the
 * measurements to the problems reported from them.
 */
#include "audio/loudness_meter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_limits.h"

namespace {

const double kPi = 3.14159265358979323846;

// A sound made here: `frames` frames of `channels` channels whose sample
// value in -1..1 (before quantisation) `value` gives for frame and channel.
struct Sound {
  int32_t channels = 2;
  int32_t rate = 44100;
  int32_t bits = 16;
  std::vector<double> samples;  // interleaved, quantised back to -1..1
  std::string bytes;            // the PCM data
};

// Calls `value` frame by frame and channel by channel, in the interleaved order of the data.
Sound Make(int32_t channels, int32_t rate, int32_t bits, uint32_t frames,
           const std::function<double(uint32_t frame, int32_t channel)>& value) {
  Sound sound{channels, rate, bits, {}, {}};
  const double scale = static_cast<double>(1LL << (bits - 1));
  for (uint32_t f = 0; f < frames; ++f) {
    for (int32_t c = 0; c < channels; ++c) {
      double v = std::round(value(f, c) * scale);
      // The positive end is one step short of full scale: at 16 bits 1.0 becomes 32768 and is held
      // at 32767, while -1.0 fits as -32768. Amplitudes above 1 are flattened here, which is how
      // the clipped sound is made.
      if (v > scale - 1) v = scale - 1;
      if (v < -scale) v = -scale;
      // Stored after rounding and clamping, so that Direct hears the quantised signal and not the
      // ideal one.
      sound.samples.push_back(v / scale);
      const int64_t q = static_cast<int64_t>(v);
      if (bits == 8) {
        // 8-bit data is unsigned, so -128..127 moves to 0..255.
        sound.bytes += static_cast<char>(q + 128);
      } else {
        for (int b = 0; b < bits / 8; ++b) {
          // Lowest byte first. The cast to unsigned keeps the two's complement bits of a negative
          // sample.
          sound.bytes += static_cast<char>((static_cast<uint64_t>(q) >> (8 * b)) & 0xFF);
        }
      }
    }
  }
  return sound;
}

// The parameters are captured by value because the function returned outlives this call. The
// channel is ignored, so every channel carries the same tone.
std::function<double(uint32_t, int32_t)> Sine(double amplitude, double frequency, int32_t rate) {
  return [=](uint32_t f, int32_t) { return amplitude * std::sin(2 * kPi * frequency * f / rate); };
}

// A block of 0 feeds the whole sound in one call.
AudioMeasurement Measure(const Sound& sound, size_t block = 0, double silence_dbfs = -60) {
  CLoudnessMeter meter;
  AudioMeasurement m;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
  // that has one.
  EXPECT_EQ(meter.Start(sound.channels, sound.rate, sound.bits, silence_dbfs),
            CLoudnessMeter::StartResult::kStarted);
  const auto* data = reinterpret_cast<const unsigned char*>(sound.bytes.data());
  if (block == 0) block = sound.bytes.size();
  for (size_t at = 0; at < sound.bytes.size(); at += block) {
    // The last block is cut to what is left, so Feed never reads past the sound.
    const size_t n = sound.bytes.size() - at < block ? sound.bytes.size() - at : block;
    EXPECT_TRUE(meter.Feed(data + at, n));
  }
  EXPECT_TRUE(meter.Finish(&m));
  return m;
}

// libebur128 called directly on the same samples, with the channel map
// given explicitly (LFE unused for 6 channels).
struct Reference {
  double lufs, true_peak_dbtp;
};
Reference Direct(const Sound& sound) {
  ebur128_state* st =
      ebur128_init(static_cast<unsigned>(sound.channels), static_cast<unsigned long>(sound.rate),
                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  // Set before any frame is added. Naming the positions here makes the comparison a check of the
  // default order the meter relies on.
  if (sound.channels == 6) {
    const int map[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                        EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
    for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(st, c, map[c]);
  }
  ebur128_add_frames_double(st, sound.samples.data(),
                            sound.samples.size() / static_cast<size_t>(sound.channels));
  Reference r{};
  ebur128_loudness_global(st, &r.lufs);
  double peak = 0;
  for (int c = 0; c < sound.channels; ++c) {
    double p = 0;
    ebur128_true_peak(st, static_cast<unsigned>(c), &p);
    // As in the meter, the loudest channel decides.
    if (p > peak) peak = p;
  }
  r.true_peak_dbtp = 20 * std::log10(peak);
  ebur128_destroy(&st);
  return r;
}

TEST(LoudnessMeterTest, SineAtAKnownLevelAgreesWithLibebur128AndTheory) {
  // A stereo 997 Hz sine of peak -20 dBFS: BS.1770 gives -20 LUFS
  // (-23.01 + 3.01 for two channels) and a true peak of -20 dBTP.
  const Sound sound = Make(2, 44100, 16, 44100 * 3, Sine(0.1, 997, 44100));
  const AudioMeasurement m = Measure(sound);
  const Reference r = Direct(sound);
  EXPECT_NEAR(m.lufs, r.lufs, 0.1);
  EXPECT_NEAR(m.true_peak_dbtp, r.true_peak_dbtp, 0.2);
  EXPECT_NEAR(m.lufs, -20.0, 0.2);
  EXPECT_NEAR(m.true_peak_dbtp, -20.0, 0.2);
  EXPECT_NEAR(m.sample_peak_dbfs, -20.0, 0.05);
  // The tone is steady, so its loudest 400 ms match the loudness of the whole.
  EXPECT_NEAR(m.max_momentary_lufs, -20.0, 0.2);
  EXPECT_EQ(m.channels, 2);
  EXPECT_EQ(m.frames, 44100u * 3);
  EXPECT_DOUBLE_EQ(m.seconds, 3.0);
  EXPECT_FALSE(m.silent);
  // The second sample is about 0.014, well above the silence level of 0.001, so exactly one frame
  // counts as silent.
  EXPECT_NEAR(m.head_silence_ms, 1000.0 / 44100, 1e-9);  // the sine's first sample is 0
}

TEST(LoudnessMeterTest, BlocksOfAnySizeGiveTheSameMeasurement) {
  const Sound sound = Make(2, 22050, 16, 22050, Sine(0.3, 440, 22050));
  const AudioMeasurement whole = Measure(sound);
  // A frame is 4 bytes and none of these sizes is a multiple of 4, so each leaves a partial frame
  // to carry over. 65537 bytes also hold more frames than the meter converts at once.
  for (size_t block : {1u, 3u, 7u, 4410u, 65537u}) {
    const AudioMeasurement m = Measure(sound, block);
    EXPECT_EQ(m.frames, whole.frames) << block;
    EXPECT_DOUBLE_EQ(m.lufs, whole.lufs) << block;
    EXPECT_DOUBLE_EQ(m.max_momentary_lufs, whole.max_momentary_lufs) << block;
    EXPECT_DOUBLE_EQ(m.true_peak_dbtp, whole.true_peak_dbtp) << block;
    // The offsets come from integer sums, so they must be equal to the last bit.
    EXPECT_EQ(m.dc_offset_dbfs, whole.dc_offset_dbfs) << block;
  }
}

TEST(LoudnessMeterTest, RefusesFormatsItCannotMeasure) {
  // Start checks the format before it looks for the library, so these answers do not depend on
  // libebur128 being there.
  CLoudnessMeter meter;
  EXPECT_EQ(meter.Start(0, 44100, 16, -60), CLoudnessMeter::StartResult::kBadFormat);
  EXPECT_EQ(meter.Start(2, 0, 16, -60), CLoudnessMeter::StartResult::kBadFormat);
  EXPECT_EQ(meter.Start(2, 44100, 12, -60), CLoudnessMeter::StartResult::kBadFormat);
  EXPECT_EQ(meter.Start(65, 44100, 16, -60), CLoudnessMeter::StartResult::kBadFormat);
}

// Sounds of known properties, what is measured of them and the problems the
// default limits find.
struct SoundCase {
  const char* name;
  Sound sound;
  std::function<void(const AudioMeasurement&)> check;
  // In the order FindAudioProblems gives them; the test compares the lists element by element.
  std::vector<AudioProblemKind> problems;
};

std::vector<SoundCase> SoundCases() {
  using K = AudioProblemKind;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<SoundCase> cases;
  cases.push_back({"clipped sine, driven 6 dB over full scale",
                   Make(2, 44100, 16, 44100, Sine(2.0, 100, 44100)),
                   [](const AudioMeasurement& m) {
                     // A 100 Hz sine at twice full scale stays clipped from
                     // 30 to 150 degrees of each half period: 147 samples.
                     EXPECT_GE(m.clip_run[0], 145u);
                     EXPECT_LE(m.clip_run[0], 149u);
                     // Exactly 0 because the negative half reaches -32768, which is full scale;
                     // the positive half alone would stop just below it.
                     EXPECT_DOUBLE_EQ(m.sample_peak_dbfs, 0.0);
                   },
                   {K::kClipping, K::kTruePeak}});
  cases.push_back(
      {"sine riding on a DC offset of 0.05",
       Make(1, 44100, 16, 44100,
            [](uint32_t f, int32_t) { return 0.05 + 0.2 * std::sin(2 * kPi * 500 * f / 44100.0); }),
       [](const AudioMeasurement& m) {
         // One second holds 500 whole periods, so the sine cancels out and only the 0.05 is left:
         // about -26 dBFS, above the default limit of -40.
         EXPECT_NEAR(m.dc_offset_dbfs[0], 20 * std::log10(0.05), 0.05);
       },
       {K::kDcOffset}});
  cases.push_back({"100 ms of silence before a tone of 1 s and 700 ms after",
                   Make(2, 44100, 16, 44100 * 18 / 10,
                        [](uint32_t f, int32_t) {
                          return f >= 4410 && f < 4410 + 44100
                                     ? 0.3 * std::sin(2 * kPi * 440 * f / 44100.0)
                                     : 0.0;
                        }),
                   [](const AudioMeasurement& m) {
                     // The tone starts at a zero crossing, so its first sample is silent too and
                     // the head reads one frame (0.023 ms) over 100.
                     EXPECT_NEAR(m.head_silence_ms, 100.0, 0.1);
                     // The last sample of the tone is about -0.019 and is heard, which leaves
                     // 79380 - 1 - 48509 = 30870 frames, or 700 ms.
                     EXPECT_NEAR(m.tail_silence_ms, 700.0, 0.5);
                     EXPECT_FALSE(m.silent);
                   },
                   {K::kHeadSilence, K::kTailSilence}});
  const Sound eight_bit = Make(1, 22050, 8, 22050 * 2, Sine(0.25, 440, 22050));
  cases.push_back({"8-bit unsigned mono sine",
                   eight_bit,
                   [eight_bit](const AudioMeasurement& m) {
                     // The sound is captured by value, since the case is returned and checked
                     // after this function's locals are gone.
                     const Reference r = Direct(eight_bit);
                     EXPECT_NEAR(m.lufs, r.lufs, 0.1);
                     EXPECT_NEAR(m.true_peak_dbtp, r.true_peak_dbtp, 0.2);
                     // Centred on 128: no offset worth a problem.
                     EXPECT_LT(m.dc_offset_dbfs[0], -60);
                     EXPECT_EQ(m.bits_per_sample, 8);
                   },
                   {}});
  cases.push_back({"100 ms tone: shorter than one block",
                   Make(2, 44100, 16, 4410, Sine(0.3, 440, 44100)),
                   [inf](const AudioMeasurement& m) {
                     // 4410 frames fall short of the 17640 that make 400 ms, so neither loudness
                     // has a value. The true peak needs no such length and is still measured.
                     EXPECT_EQ(m.lufs, -inf);
                     EXPECT_EQ(m.max_momentary_lufs, -inf);
                     EXPECT_NEAR(m.seconds, 0.1, 1e-9);
                     EXPECT_LT(m.true_peak_dbtp, -10);
                   },
                   {}});
  cases.push_back({"silent",
                   Make(2, 44100, 16, 44100, [](uint32_t, int32_t) { return 0.0; }),
                   [inf](const AudioMeasurement& m) {
                     EXPECT_TRUE(m.silent);
                     EXPECT_EQ(m.lufs, -inf);
                     EXPECT_EQ(m.true_peak_dbtp, -inf);
                     EXPECT_EQ(m.dc_offset_dbfs[1], -inf);
                     // Head and tail silence both span the whole second here, yet the only problem
                     // expected is kSilent.
                     EXPECT_DOUBLE_EQ(m.head_silence_ms, 1000.0);
                   },
                   {K::kSilent}});
  const Sound surround = Make(6, 44100, 16, 44100 * 2, [](uint32_t f, int32_t c) {
    // Centre and LFE carry a tone; the LFE is left out of the loudness.
    return c == 2 || c == 3 ? 0.2 * std::sin(2 * kPi * (c == 2 ? 1000 : 60) * f / 44100.0) : 0.0;
  });
  cases.push_back({"5.1 with the centre and the LFE sounding",
                   surround,
                   [surround](const AudioMeasurement& m) {
                     const Reference r = Direct(surround);
                     EXPECT_NEAR(m.lufs, r.lufs, 0.1);
                     // The centre alone: a 1 kHz sine of peak -14 dBFS in one
                     // channel reads about -17 LUFS.
                     EXPECT_NEAR(m.lufs, 20 * std::log10(0.2) - 3.0, 0.3);
                     // Runs are counted for every channel, including the LFE that the loudness
                     // leaves out.
                     EXPECT_EQ(m.clip_run.size(), 6u);
                   },
                   {}});
  return cases;
}

TEST(LoudnessMeterTest, SoundsOfKnownProperties) {
  for (const SoundCase& c : SoundCases()) {
    SCOPED_TRACE(c.name);
    const AudioMeasurement m = Measure(c.sound);
    c.check(m);
    std::vector<AudioProblemKind> kinds;
    // Only the kinds are kept; the other details of a problem are not compared here.
    for (const AudioProblem& p : FindAudioProblems(m, AudioLimits())) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, c.problems);
  }
}

// The meter left-justifies every depth in 32 bits, so full scale is the same for all and only the
// rounding of the samples differs. The tolerance of 0.01 leaves room for that rounding.
TEST(LoudnessMeterTest, TwentyFourAndThirtyTwoBitDataMeasureLikeSixteen) {
  const AudioMeasurement m16 = Measure(Make(2, 44100, 16, 44100, Sine(0.1, 997, 44100)));
  for (int32_t bits : {24, 32}) {
    const AudioMeasurement m = Measure(Make(2, 44100, bits, 44100, Sine(0.1, 997, 44100)));
    EXPECT_NEAR(m.lufs, m16.lufs, 0.01) << bits;
    EXPECT_NEAR(m.true_peak_dbtp, m16.true_peak_dbtp, 0.01) << bits;
  }
}

}  // namespace
