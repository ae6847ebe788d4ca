#pragma once

#include <cstdint>

namespace tunepress {

// What the encoder takes from a RIFF WAVE image: the PCM format and where the
// sample data lies inside the image.
struct WaveImage {
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  const unsigned char* data = nullptr;
  uint32_t data_size = 0;  // bytes; every one of them lies inside the image
};

// Walks "RIFF", "WAVE", "fmt ", an optional "fact" chunk, then "data", each
// chunk directly behind the one before (an odd chunk size takes no pad byte).
// False for any other arrangement, for a format that is not 8- or 16-bit PCM
// with 1 to 255 channels, and for a chunk that would reach beyond `size`
// bytes. Nothing outside image[0, size) is read.
bool ReadWaveImage(const unsigned char* image, int32_t size, WaveImage* out);

}  // namespace tunepress
