#pragma once

#include <cstdint>
#include <cstring>

#include "little_endian.h"

// The sample formats the Ogg encoder takes, as the body of a WAVE "fmt "
// chunk gives them: PCM (format tag 1, or the extensible tag 0xFFFE with
// the PCM sub-format) of 8 or 16 bits, 1 to 255 channels (what a Vorbis
// stream stores), a sample rate above 0. Header-only, so that the encoder
// component refuses by this rule and the program's check holds the sources
// of an "ogg" row against the same rule before anything is encoded.

struct EncodableFormat {
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed little-endian)
};

// True when the `size` bytes at `body` describe a format the encoder takes;
// then fills `*out`. Nothing outside body[0, size) is read.
inline bool ReadEncodableFormat(const unsigned char* body, uint32_t size, EncodableFormat* out) {
  constexpr uint16_t kFormatPcm = 1;
  constexpr uint16_t kFormatExtensible = 0xFFFE;
  // The PCM sub-format of an extensible format chunk, in its stored byte
  // order, after cbSize (2), valid bits (2) and the channel mask (4).
  constexpr unsigned char kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  constexpr uint32_t kSubFormatAt = 24;
  constexpr uint32_t kMaxChannels = 255;
  if (body == nullptr || size < 16) return false;
  const uint16_t tag = ReadLe16(body);
  if (tag == kFormatExtensible) {
    if (size < kSubFormatAt + sizeof(kPcmSubFormat) ||
        std::memcmp(body + kSubFormatAt, kPcmSubFormat, sizeof(kPcmSubFormat)) != 0) {
      return false;
    }
  } else if (tag != kFormatPcm) {
    return false;
  }
  const uint32_t channels = ReadLe16(body + 2);
  const uint32_t rate = ReadLe32(body + 4);
  const uint32_t bits = ReadLe16(body + 14);
  if (channels == 0 || channels > kMaxChannels || rate == 0) return false;
  if (bits != 8 && bits != 16) return false;
  out->channels = channels;
  out->sample_rate = rate;
  out->bits_per_sample = bits;
  return true;
}
