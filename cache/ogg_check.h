#pragma once

#include <cstddef>
#include <cstdint>

// The cheap check of a cache hit's payload before it is used as a WAV
// file's Ogg file: the payload's checksum only says that the bytes are the
// ones stored, not that whoever stored them stored an Ogg Vorbis stream of
// that WAV file. Looks at the first 58 bytes and the 4 after them only.
//
// What a Vorbis stream begins with (Ogg framing and the Vorbis I
// identification header; integers little-endian):
//   offset  size  contents
//   0       4     "OggS", the capture pattern
//   4       1     stream structure version, 0
//   5       1     header type: 0x02 (the stream's first page), nothing else
//   6       8     granule position, 0
//   14      4     serial number (any)
//   18      4     page sequence number, 0
//   22      4     CRC (not checked: the entry's SHA-256 covers the bytes)
//   26      1     1 segment: the identification header is alone on its page
//   27      1     its lacing value, 30
//   28      1     packet type 1
//   29      6     "vorbis"
//   35      4     Vorbis version, 0
//   39      1     channels, 1 or more
//   40      4     sample rate, 1 or more
//   44      12    bit rates (any)
//   56      1     block sizes: two exponents of 6 to 13, the first not larger
//   57      1     framing bit set
//   58      4     "OggS": the next page (the comment and setup headers)
namespace cache {

enum class OggCheck {
  kValid,
  kNotOgg,              // no capture pattern at its start
  kNotAFirstPage,       // a page, but not a stream's first page holding one packet
  kNotVorbis,           // the first packet is no Vorbis identification header
  kBadIdentification,   // a Vorbis identification header with impossible values
  kOtherFormat,         // another channel count or sample rate than the WAV file's
  kNothingAfterHeader,  // the stream ends, or holds no page, after its first page
};
// A short English description that reads after "the payload is".
const char* DescribeOggCheck(OggCheck check);

// The size of a Vorbis stream's first page, and what is read in all.
constexpr size_t kVorbisFirstPageSize = 58;

// Checks the start of `data` (`size` bytes) as above. `channels` and
// `sample_rate` are the WAV file's; 0 for either takes any value (an
// entry checked without its WAV file). Never reads outside data[0, size).
OggCheck CheckOggVorbisStart(const uint8_t* data, size_t size, uint32_t channels,
                             uint32_t sample_rate);

}  // namespace cache
