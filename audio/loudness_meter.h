#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_measurement.h"

// Measures PCM sample data fed in blocks of any size (a block may end
// inside a frame): loudness and true peak with libebur128 (ITU-R BS.1770,
// EBU R128), and the sample peak, full-scale runs, DC offset and leading
// and trailing silence alongside. 8-bit data is unsigned (centre 128); 16-,
// 24- and 32-bit data is signed little-endian. Channels are mapped by
// libebur128's default order, which is the WAV order of 5.1 (L R C LFE Ls
// Rs, the LFE left out). One object measures one file on one thread; any
// thread may own one. Nothing is shown.
// The measurement version: what decides the numbers a meter gives for the
// same samples, this code's own version and libebur128's (major, minor,
// patch). A measurement remembered under another version is taken again.
uint32_t LoudnessMeterVersion();
// True when libebur128 is there to measure with (loaded at the first call on
// Linux: platform/loudness_library.h); otherwise false and *failure says why,
// in UTF-8. Any thread.
bool LoudnessMeterReady(std::string* failure);

class CLoudnessMeter {
 public:
  CLoudnessMeter();
  ~CLoudnessMeter();
  CLoudnessMeter(const CLoudnessMeter&) = delete;
  CLoudnessMeter& operator=(const CLoudnessMeter&) = delete;

  enum class StartResult { kStarted, kBadFormat, kNoMemory, kNoLibrary };
  // Begins a measurement. kBadFormat for a channel count of 0 or over 64, a
  // rate outside 8 to 384000 Hz, or bits other than 8, 16, 24 and 32;
  // kNoLibrary when libebur128 cannot be loaded (LoudnessMeterReady).
  // `silence_dbfs` is the silence level (below 0).
  StartResult Start(int32_t channels, int32_t sample_rate, int32_t bits_per_sample,
                    double silence_dbfs);
  // Takes the next `size` bytes of sample data. REQUIRES: Start answered
  // kStarted. False only when libebur128 failed (out of memory).
  bool Feed(const unsigned char* data, size_t size);
  // The measurement of everything fed; bytes of an incomplete last frame
  // are left out. False when libebur128 failed. The meter must be started
  // again before it is fed again.
  bool Finish(AudioMeasurement* out);

 private:
  struct State;
  bool FeedFrames(const unsigned char* data, size_t frames);
  std::unique_ptr<State> state_;
};
