/*
 * Tests the check of a stream's start and the size limit of a cache entry. The first test takes
 * one well-formed start, spoils it field by field or builds it with other values, and expects the
 * verdict belonging to that field. The second follows the limit from an unset source size through
 * an ordinary one to one large enough to hit the cap.
 */
#include "cache/ogg_check.h"

#include <gtest/gtest.h>

#include <string>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"

namespace {

using cache::OggCheck;

// Takes the string by value, so the caller's copy stays intact and one good start can serve many
// cases. `at` must lie inside the string, as operator[] does not check it.
std::string Changed(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// The start of a stream, each field held against what a Vorbis stream of
// the WAV file's channels and rate must have there.
TEST(OggCheckTest, TheStartOfAVorbisStreamOfTheWavFilesFormat) {
  const std::string good = cache_test::VorbisStart(2, 44100);
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t channels;
    uint32_t rate;
    OggCheck check;
  };
  // Apart from the changed field a case is otherwise good, so its verdict points to that field.
  // The block size byte holds the short exponent in its low four bits and the long one in its high
  // four: 0x85 has short 5 (32 samples), 0xE8 has long 14 (16384), and 0x8B has short 11 above
  // long 8. The cuts at 57 and 58 bytes lie on either side of a whole first page. The cases with a
  // zero field pass 0 for both wanted values, showing that "any format" does not excuse an
  // impossible header.
  const Case cases[] = {
      {"stereo at 44100", good, 2, 44100, OggCheck::kValid},
      {"any format", good, 0, 0, OggCheck::kValid},
      {"mono at 22050", cache_test::VorbisStart(1, 22050), 1, 22050, OggCheck::kValid},
      {"empty", "", 2, 44100, OggCheck::kNotOgg},
      {"three bytes", "Ogg", 2, 44100, OggCheck::kNotOgg},
      {"any bytes", std::string(200, 'x'), 2, 44100, OggCheck::kNotOgg},
      {"a RIFF file", "RIFF" + good.substr(4), 2, 44100, OggCheck::kNotOgg},
      {"the capture pattern alone", "OggS", 2, 44100, OggCheck::kNotAFirstPage},
      {"first page cut", good.substr(0, 57), 2, 44100, OggCheck::kNotAFirstPage},
      {"version 1", Changed(good, 4, 1), 2, 44100, OggCheck::kNotAFirstPage},
      {"a continued page", Changed(good, 5, 0x03), 2, 44100, OggCheck::kNotAFirstPage},
      {"a page after the first", Changed(good, 5, 0x00), 2, 44100, OggCheck::kNotAFirstPage},
      {"a granule position", Changed(good, 9, 1), 2, 44100, OggCheck::kNotAFirstPage},
      {"page number 1", Changed(good, 18, 1), 2, 44100, OggCheck::kNotAFirstPage},
      {"two segments", Changed(good, 26, 2), 2, 44100, OggCheck::kNotAFirstPage},
      {"a longer packet", Changed(good, 27, 31), 2, 44100, OggCheck::kNotAFirstPage},
      {"packet type 3", Changed(good, 28, 3), 2, 44100, OggCheck::kNotVorbis},
      {"another codec", Changed(good, 30, 'X'), 2, 44100, OggCheck::kNotVorbis},
      {"Vorbis version 1", Changed(good, 35, 1), 2, 44100, OggCheck::kBadIdentification},
      {"no channels", Changed(good, 39, 0), 0, 0, OggCheck::kBadIdentification},
      {"rate 0", cache_test::VorbisStart(2, 0), 0, 0, OggCheck::kBadIdentification},
      {"block size 32", Changed(good, 56, '\x85'), 2, 44100, OggCheck::kBadIdentification},
      {"block size 16384", Changed(good, 56, '\xE8'), 2, 44100, OggCheck::kBadIdentification},
      {"short block longer", Changed(good, 56, '\x8B'), 2, 44100, OggCheck::kBadIdentification},
      {"no framing bit", Changed(good, 57, 0), 2, 44100, OggCheck::kBadIdentification},
      {"mono for a stereo file", cache_test::VorbisStart(1, 44100), 2, 44100,
       OggCheck::kOtherFormat},
      {"22050 for 44100", cache_test::VorbisStart(2, 22050), 2, 44100, OggCheck::kOtherFormat},
      {"the first page alone", good.substr(0, 58), 2, 44100, OggCheck::kNothingAfterHeader},
      {"no page after it", cache_test::VorbisStart(2, 44100, "junk"), 2, 44100,
       OggCheck::kNothingAfterHeader},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache::CheckOggVorbisStart(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                         c.bytes.size(), c.channels, c.rate),
              c.check)
        << c.name;
  }
  // Kept out of the table because a std::string's data() is never null, not even for the empty
  // case.
  EXPECT_EQ(cache::CheckOggVorbisStart(nullptr, 0, 0, 0), OggCheck::kNotOgg);
}

// The bound on what a store holds of an entry: from the WAV file's size,
// never above the format's own.
TEST(OggCheckTest, AnEntryIsBoundedByItsWavFile) {
  cache::CacheKey key;
  EXPECT_EQ(cache::MostEntrySizeOf(key), cache::kEntryHeaderSize + cache::kMaxPayloadSize);
  // Twice the source size plus 65536: 1000 gives 67536 bytes of payload, on top of the entry
  // header.
  key.source_size = 1000;
  EXPECT_EQ(cache::MostEntrySizeOf(key), cache::kEntryHeaderSize + 2000 + 65536);
  // Doubled and with 65536 added this makes 4295032830, which no longer fits 32 bits and would
  // wrap to 65534; the expected result is the format's cap, not a small number.
  key.source_size = 0x7FFFFFFF;
  EXPECT_EQ(cache::MostEntrySizeOf(key), cache::kEntryHeaderSize + cache::kMaxPayloadSize);
}

}  // namespace
