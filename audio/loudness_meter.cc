/*
 * Turns PCM bytes that arrive in blocks of any size into one AudioMeasurement. Start checks the
 * format and builds a State; Feed joins frames split between blocks and passes whole frames to
 * FeedFrames, which widens the samples to 32 bits, keeps its own tallies and hands the chunk to
 * libebur128. Finish combines the library's results with those tallies and drops the State. Feed
 * and Finish use the State directly, so a Start that answered kStarted must come before them.
 */
#include "audio/loudness_meter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/loudness_library.h"

namespace {

// Stands for "no sound" and for "too short to tell"; any real level compares greater, so it also
// starts the search for a maximum.
constexpr double kNoLevel = -std::numeric_limits<double>::infinity();

// Frames converted and handed to libebur128 at once.
constexpr size_t kChunkFrames = 4096;

// Takes a linear amplitude of 0 or more where 1.0 is full scale: 1.0 gives 0 dB, 0.1 gives -20 dB.
double Decibels(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : kNoLevel; }

// Raised whenever this file measures anything differently.
constexpr uint32_t kMeterCodeVersion = 1;

}  // namespace

bool LoudnessMeterReady(std::string* failure) {
  return platform::LoudnessLibrary(failure) != nullptr;
}

uint32_t LoudnessMeterVersion() {
  int major = 0;
  int minor = 0;
  int patch = 0;
  // Without the library no meter starts, so nothing is measured under 0.0.0.
  const platform::LoudnessApi* ebur128 = platform::LoudnessLibrary();
  if (ebur128 != nullptr) ebur128->get_version(&major, &minor, &patch);
  // One byte for each part, this code's version on top: library 1.2.6 gives 0x01010206. The masks
  // keep a part from spilling into its neighbour.
  return kMeterCodeVersion << 24 | static_cast<uint32_t>(major & 0xFF) << 16 |
         static_cast<uint32_t>(minor & 0xFF) << 8 | static_cast<uint32_t>(patch & 0xFF);
}

struct CLoudnessMeter::State {
  const platform::LoudnessApi* ebur128 = nullptr;
  ebur128_state* meter = nullptr;
  int32_t channels = 0;
  int32_t rate = 0;
  int32_t bits = 0;
  size_t sample_bytes = 0;
  size_t frame_bytes = 0;
  // The bytes of a frame that the last block ended inside.
  std::vector<unsigned char> carry;
  // Samples left-justified in 32 bits, as libebur128's int input takes them.
  std::vector<int32_t> chunk;
  // Whole frames already given to libebur128; the bytes in carry are not counted.
  uint64_t frames = 0;
  // Momentary loudness is read every 100 ms of frames once 400 ms are in.
  uint64_t frames_per_step = 0;
  // The frame count at which the next momentary reading is due.
  uint64_t next_step = 0;
  double max_momentary = kNoLevel;
  // The largest positive sample once left-justified; the negative end is the int32_t minimum at
  // every depth.
  int32_t positive_full = 0;
  int64_t silence_above = 0;  // a magnitude above this is sound
  double silence_dbfs = -60;
  std::vector<uint32_t> run;
  std::vector<uint32_t> longest_run;
  // Per channel, in units of the file's own bit depth. Even 32-bit samples at full scale need
  // about 2^32 frames to fill 64 bits.
  std::vector<int64_t> sum;
  bool heard = false;
  // Frame indexes from the start of the data; they mean something only while heard is true.
  uint64_t first_heard = 0;
  uint64_t last_heard = 0;

  // Also frees the library's meter when Start gives up after creating it.
  ~State() {
    if (meter != nullptr) ebur128->destroy(&meter);
  }
};

// Defined here because unique_ptr needs the complete State to delete it.
CLoudnessMeter::CLoudnessMeter() = default;
CLoudnessMeter::~CLoudnessMeter() = default;

CLoudnessMeter::StartResult CLoudnessMeter::Start(int32_t channels, int32_t sample_rate,
                                                  int32_t bits_per_sample, double silence_dbfs) {
  // Dropped first, so a Start that fails leaves no earlier measurement behind.
  state_.reset();
  if (channels < 1 || channels > 64 || sample_rate < 8 || sample_rate > 384000) {
    return StartResult::kBadFormat;
  }
  if (bits_per_sample != 8 && bits_per_sample != 16 && bits_per_sample != 24 &&
      bits_per_sample != 32) {
    return StartResult::kBadFormat;
  }
  const platform::LoudnessApi* ebur128 = platform::LoudnessLibrary();
  if (ebur128 == nullptr) return StartResult::kNoLibrary;
  std::unique_ptr<State> state(new (std::nothrow) State);
  if (!state) return StartResult::kNoMemory;
  state->ebur128 = ebur128;
  // Integrated mode includes the momentary loudness that FeedFrames reads.
  state->meter =
      ebur128->init(static_cast<unsigned>(channels), static_cast<unsigned long>(sample_rate),
                    EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
  if (state->meter == nullptr) return StartResult::kNoMemory;
  state->channels = channels;
  state->rate = sample_rate;
  state->bits = bits_per_sample;
  state->sample_bytes = static_cast<size_t>(bits_per_sample / 8);
  state->frame_bytes = state->sample_bytes * static_cast<size_t>(channels);
  state->frames_per_step = static_cast<uint64_t>(sample_rate) / 10;
  // Rates 8 and 9 divide to 0. A step of 0 would cut each chunk in FeedFrames to nothing and loop
  // forever.
  if (state->frames_per_step == 0) state->frames_per_step = 1;
  state->next_step = state->frames_per_step * 4;
  // For 16 bits this is 32767 << 16, or 0x7FFF0000.
  state->positive_full =
      static_cast<int32_t>(((1LL << (bits_per_sample - 1)) - 1) << (32 - bits_per_sample));
  state->silence_dbfs = silence_dbfs;
  // At -60 dBFS this is 2147483. A 16-bit sample is scaled by 65536, so 32 is still silence and 33
  // is sound.
  state->silence_above = static_cast<int64_t>(std::pow(10.0, silence_dbfs / 20) * 2147483648.0);
  try {
    // carry never holds more than one frame, so Feed does not have to allocate.
    state->carry.reserve(state->frame_bytes);
    state->chunk.resize(kChunkFrames * static_cast<size_t>(channels));
    state->run.assign(static_cast<size_t>(channels), 0);
    state->longest_run.assign(static_cast<size_t>(channels), 0);
    state->sum.assign(static_cast<size_t>(channels), 0);
  } catch (const std::bad_alloc&) {
    return StartResult::kNoMemory;
  }
  state_ = std::move(state);
  return StartResult::kStarted;
}

bool CLoudnessMeter::Feed(const unsigned char* data, size_t size) {
  State& s = *state_;
  if (!s.carry.empty()) {
    // With 4-byte frames and 3 bytes carried, one byte completes the frame.
    const size_t wanted = s.frame_bytes - s.carry.size();
    const size_t taken = size < wanted ? size : wanted;
    s.carry.insert(s.carry.end(), data, data + taken);
    data += taken;
    size -= taken;
    if (s.carry.size() < s.frame_bytes) return true;
    if (!FeedFrames(s.carry.data(), 1)) return false;
    s.carry.clear();
  }
  const size_t frames = size / s.frame_bytes;
  if (!FeedFrames(data, frames)) return false;
  // carry is empty by now. Ten bytes of 4-byte frames leave two here for the next call.
  s.carry.insert(s.carry.end(), data + frames * s.frame_bytes, data + size);
  return true;
}

bool CLoudnessMeter::FeedFrames(const unsigned char* data, size_t frames) {
  State& s = *state_;
  const size_t channels = static_cast<size_t>(s.channels);
  while (frames > 0) {
    // Up to the next 100 ms step, so that the momentary loudness is read
    // at every step.
    size_t count = frames < kChunkFrames ? frames : kChunkFrames;
    // At 44100 Hz the first step is at frame 17640: after four chunks (16384 frames) the fifth is
    // cut to 1256. next_step is always ahead of frames here, so count is at least 1.
    if (s.frames + count > s.next_step) count = static_cast<size_t>(s.next_step - s.frames);
    int32_t* out = s.chunk.data();
    for (size_t f = 0; f < count; ++f) {
      bool heard = false;
      for (size_t c = 0; c < channels; ++c) {
        int32_t v = 0;
        int32_t raw = 0;
        switch (s.bits) {
          case 8:
            raw = static_cast<int32_t>(data[0]) - 128;
            // Shifted as unsigned, since shifting a negative signed value left is undefined before
            // C++20.
            v = static_cast<int32_t>(static_cast<uint32_t>(raw) << 24);
            break;
          case 16:
            raw = static_cast<int16_t>(static_cast<uint16_t>(data[0] | data[1] << 8));
            v = static_cast<int32_t>(static_cast<uint32_t>(raw) << 16);
            break;
          case 24:
            v = static_cast<int32_t>(static_cast<uint32_t>(data[0]) << 8 |
                                     static_cast<uint32_t>(data[1]) << 16 |
                                     static_cast<uint32_t>(data[2]) << 24);
            raw = v >> 8;
            break;
          default:
            v = static_cast<int32_t>(
                static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
            raw = v;
            break;
        }
        data += s.sample_bytes;
        *out++ = v;
        s.sum[c] += raw;
        // Both ends of the scale feed the same run, so a jump from one to the other does not break
        // it.
        if (v == s.positive_full || v == std::numeric_limits<int32_t>::min()) {
          if (++s.run[c] > s.longest_run[c]) s.longest_run[c] = s.run[c];
        } else {
          s.run[c] = 0;
        }
        // Widened before negating, because the int32_t minimum has no positive counterpart in 32
        // bits.
        const int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
        // One channel above the level is enough to make the whole frame sound.
        if (magnitude > s.silence_above) heard = true;
      }
      if (heard) {
        if (!s.heard) s.first_heard = s.frames + f;
        s.heard = true;
        s.last_heard = s.frames + f;
      }
    }
    // Must come before the momentary reading below, which covers the 400 ms that end with this
    // chunk. The count is in frames, not samples.
    if (s.ebur128->add_frames_int(s.meter, s.chunk.data(), count) != EBUR128_SUCCESS) return false;
    s.frames += count;
    frames -= count;
    if (s.frames == s.next_step) {
      double momentary = kNoLevel;
      if (s.ebur128->loudness_momentary(s.meter, &momentary) != EBUR128_SUCCESS) return false;
      if (momentary > s.max_momentary) s.max_momentary = momentary;
      s.next_step += s.frames_per_step;
    }
  }
  return true;
}

bool CLoudnessMeter::Finish(AudioMeasurement* out) {
  State& s = *state_;
  AudioMeasurement m;
  m.channels = s.channels;
  m.sample_rate = s.rate;
  m.bits_per_sample = s.bits;
  m.frames = s.frames;
  m.seconds = static_cast<double>(s.frames) / s.rate;
  m.lufs = kNoLevel;
  m.max_momentary_lufs = s.max_momentary;
  // Under 400 ms there is no complete gating block, so the loudness stays kNoLevel.
  if (s.frames >= s.frames_per_step * 4) {
    if (s.ebur128->loudness_global(s.meter, &m.lufs) != EBUR128_SUCCESS) return false;
  }
  double true_peak = 0;
  double sample_peak = 0;
  for (int32_t c = 0; c < s.channels; ++c) {
    double peak = 0;
    if (s.ebur128->true_peak(s.meter, static_cast<unsigned>(c), &peak) != EBUR128_SUCCESS)
      return false;
    if (peak > true_peak) true_peak = peak;
    if (s.ebur128->sample_peak(s.meter, static_cast<unsigned>(c), &peak) != EBUR128_SUCCESS) {
      return false;
    }
    if (peak > sample_peak) sample_peak = peak;
  }
  m.true_peak_dbtp = Decibels(true_peak);
  m.sample_peak_dbfs = Decibels(sample_peak);
  m.clip_run = s.longest_run;
  const double scale = static_cast<double>(1LL << (s.bits - 1));
  for (int32_t c = 0; c < s.channels; ++c) {
    // The sum is in the file's own units, so dividing by scale (32768 for 16 bits) brings the mean
    // to -1..1. No frames would otherwise mean 0 / 0.
    const double mean =
        s.frames == 0 ? 0 : static_cast<double>(s.sum[static_cast<size_t>(c)]) / s.frames / scale;
    m.dc_offset_dbfs.push_back(Decibels(std::fabs(mean)));
  }
  m.silence_dbfs = s.silence_dbfs;
  const double ms_per_frame = 1000.0 / s.rate;
  m.silent = !s.heard;
  // With nothing heard, head and tail each span the whole length, so they must not be added
  // together. Data without a frame also counts as silent, with 0 ms.
  if (m.silent) {
    m.head_silence_ms = m.tail_silence_ms = static_cast<double>(s.frames) * ms_per_frame;
  } else {
    m.head_silence_ms = static_cast<double>(s.first_heard) * ms_per_frame;
    // If the last of 1000 frames is heard, 1000 - 1 - 999 gives 0. A heard frame implies at least
    // one frame, so the unsigned subtraction cannot wrap.
    m.tail_silence_ms = static_cast<double>(s.frames - 1 - s.last_heard) * ms_per_frame;
  }
  *out = std::move(m);
  // Reached only on success; after a failure *out is untouched and the State lives until the next
  // Start or the destructor.
  state_.reset();
  return true;
}
