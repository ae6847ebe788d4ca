#pragma once

#include <cstdint>

#include "tunepress/wave_image.h"

namespace tunepress {

// Samples go to the analysis in blocks of this many frames, counted from the
// first sample: the first audio packet depends on this schedule.
constexpr uint32_t kBlockFrames = 1024;

// Splits the data chunk of a WaveImage into the blocks fed to the analysis.
// Each call hands out the next block; a block of 0 frames (nothing left, or
// less than one frame left) ends the stream. A trailing incomplete frame is
// dropped.
class CSampleFeed {
 public:
  explicit CSampleFeed(const WaveImage& wave);
  // Frames of the next block (0 to kBlockFrames) and their first byte.
  uint32_t NextBlock(const unsigned char** block);
  // Writes `frames` frames from `block` into the analysis buffer: one array
  // of floats per channel, in the stream's channel order.
  void Convert(const unsigned char* block, uint32_t frames, float** channels) const;

 private:
  WaveImage wave_;
  uint32_t frame_bytes_;
  uint32_t offset_ = 0;
  // stream channel -> source channel
  unsigned char source_channel_[256];
};

// s / 32768 for 16-bit signed little-endian: 00 80 gives -1.0, FF 7F gives
// 0.999969482421875.
inline float Sample16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))) * 0.000030517578125f;
}
// (u - 128) / 128 for 8-bit unsigned: 00 gives -1.0, 80 gives 0, FF gives
// 0.9921875.
inline float Sample8(const unsigned char* p) { return (static_cast<int>(p[0]) - 128) * 0.0078125f; }

}  // namespace tunepress
