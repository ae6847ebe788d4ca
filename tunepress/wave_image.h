#pragma once

#include <cstdint>

#include "ogg_encoder_interface.h"

namespace tunepress {

// What the encoder takes from a RIFF WAVE file's header: the PCM format and
// where the sample data lies.
struct WaveHeader {
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  uint32_t data_offset = 0;      // from the start of the file
  uint32_t data_size = 0;        // bytes; every one of them lies inside the file
};

// Walks "RIFF", "WAVE", "fmt ", an optional "fact" chunk, then "data", each
// chunk directly behind the one before (an odd chunk size takes no pad byte),
// in a file of `size` bytes read through `bytes`. False for any other
// arrangement, for a format that is not 8- or 16-bit PCM with 1 to 255
// channels, for a chunk that would reach beyond `size` bytes, and when a
// read fails. Only the tags, sizes and the first 40 bytes of the format body
// are read, never anything outside [0, size).
bool ReadWaveHeader(IWaveBytes& bytes, uint64_t size, WaveHeader* out);

// What the encoder takes from a whole RIFF WAVE image: its header, and the
// sample data inside the image.
struct WaveImage {
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  const unsigned char* data = nullptr;
  uint32_t data_size = 0;  // bytes; every one of them lies inside the image
};

// ReadWaveHeader over the `size` bytes at `image`. Nothing outside
// image[0, size) is read.
bool ReadWaveImage(const unsigned char* image, int32_t size, WaveImage* out);

}  // namespace tunepress
