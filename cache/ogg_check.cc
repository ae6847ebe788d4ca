/*
 * Judges whether a payload begins like a Vorbis stream of the wanted format, and turns the verdict
 * into text. The tests run from the capture pattern to the page after the first, and the first one
 * that fails decides the result, so each may rely on those before it. No state is kept between
 * calls.
 */
#include "cache/ogg_check.h"

#include <cstring>

#include "little_endian.h"

namespace cache {

const char* DescribeOggCheck(OggCheck check) {
  switch (check) {
    case OggCheck::kValid:
      return "an Ogg Vorbis stream";
    case OggCheck::kNotOgg:
      return "not an Ogg stream";
    case OggCheck::kNotAFirstPage:
      return "an Ogg stream that does not begin with a stream's first page";
    case OggCheck::kNotVorbis:
      return "an Ogg stream that is not Vorbis";
    case OggCheck::kBadIdentification:
      return "a Vorbis stream with an impossible identification header";
    case OggCheck::kOtherFormat:
      return "a Vorbis stream of another channel count or sample rate than the WAV file's";
    case OggCheck::kNothingAfterHeader:
      return "a Vorbis stream cut short after its first page";
  }
  // Reached only by a value that is no enumerator; without a default case, a compiler can warn
  // when a new one lacks its text.
  return "unknown";
}

OggCheck CheckOggVorbisStart(const uint8_t* data, size_t size, uint32_t channels,
                             uint32_t sample_rate) {
  if (data == nullptr || size < 4 || std::memcmp(data, "OggS", 4) != 0) return OggCheck::kNotOgg;
  // From here on data[0] to data[57] exist, so the fixed offsets below need no bounds checks of
  // their own.
  if (size < kVorbisFirstPageSize) return OggCheck::kNotAFirstPage;
  static const uint8_t kZeroGranule[8] = {};
  if (data[4] != 0 || data[5] != 0x02 || std::memcmp(data + 6, kZeroGranule, 8) != 0 ||
      ReadLe32(data + 18) != 0 || data[26] != 1 || data[27] != 30) {
    return OggCheck::kNotAFirstPage;
  }
  if (data[28] != 1 || std::memcmp(data + 29, "vorbis", 6) != 0) return OggCheck::kNotVorbis;
  const uint32_t stream_channels = data[39];
  const uint32_t stream_rate = ReadLe32(data + 40);
  const unsigned short_block = data[56] & 0x0F;
  const unsigned long_block = data[56] >> 4;
  // Two bounds are enough: with short at least 6, long at most 13 and short not above long, both
  // lie in 6 to 13. 0xB8 gives short 8 and long 11, blocks of 256 and 2048.
  if (ReadLe32(data + 35) != 0 || stream_channels == 0 || stream_rate == 0 || short_block < 6 ||
      long_block > 13 || short_block > long_block || (data[57] & 1) == 0) {
    return OggCheck::kBadIdentification;
  }
  if ((channels != 0 && stream_channels != channels) ||
      (sample_rate != 0 && stream_rate != sample_rate)) {
    return OggCheck::kOtherFormat;
  }
  // A payload of 58 to 61 bytes stops at the size test, before the comparison could read past its
  // end.
  if (size < kVorbisFirstPageSize + 4 || std::memcmp(data + kVorbisFirstPageSize, "OggS", 4) != 0) {
    return OggCheck::kNothingAfterHeader;
  }
  return OggCheck::kValid;
}

}  // namespace cache
