#include "tunepress/sample_feed.h"

namespace tunepress {
namespace {

// WAVE files interleave 3 to 8 channels in the order of the speaker mask
// (front left, front right, centre, LFE, back, side); Vorbis streams give
// them a fixed order of their own (front left, centre, front right, side or
// back pairs, LFE last). Each row maps a stream channel to its WAVE channel,
// so that players put every channel on its speaker. One and two channels,
// and more than eight, keep their order.
constexpr unsigned char kVorbisOrder[9][8] = {
    {},
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 4, 5, 3},
    {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3},
};

}  // namespace

CSampleFeed::CSampleFeed(const WaveImage& wave)
    : wave_(wave), frame_bytes_(wave.channels * (wave.bits_per_sample / 8)) {
  for (uint32_t c = 0; c < 256; ++c) source_channel_[c] = static_cast<unsigned char>(c);
  if (wave_.channels <= 8) {
    for (uint32_t c = 0; c < wave_.channels; ++c)
      source_channel_[c] = kVorbisOrder[wave_.channels][c];
  }
}

uint32_t CSampleFeed::NextBlock(const unsigned char** block) {
  *block = wave_.data + offset_;
  if (frame_bytes_ == 0) return 0;
  uint32_t left = wave_.data_size - offset_;
  uint32_t frames = left / frame_bytes_;
  if (frames > kBlockFrames) frames = kBlockFrames;
  // A block of 0 frames ends the stream, so what is left is never fed.
  offset_ = frames == 0 ? wave_.data_size : offset_ + frames * frame_bytes_;
  return frames;
}

void CSampleFeed::Convert(const unsigned char* block, uint32_t frames, float** channels) const {
  const uint32_t count = wave_.channels;
  if (wave_.bits_per_sample == 16) {
    for (uint32_t c = 0; c < count; ++c) {
      float* out = channels[c];
      const unsigned char* in = block + 2 * source_channel_[c];
      for (uint32_t i = 0; i < frames; ++i, in += frame_bytes_) out[i] = Sample16(in);
    }
  } else {
    for (uint32_t c = 0; c < count; ++c) {
      float* out = channels[c];
      const unsigned char* in = block + source_channel_[c];
      for (uint32_t i = 0; i < frames; ++i, in += frame_bytes_) out[i] = Sample8(in);
    }
  }
}

}  // namespace tunepress
