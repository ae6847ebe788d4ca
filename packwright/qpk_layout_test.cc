#include "packwright/qpk_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QpkLayoutTest, FileNameIsBehindTheLastBackslashThatIsNoTrailByte) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"dir\\sub\\x.wav", "x.wav"},
      {"x.wav", "x.wav"},
      {"se\\a.wav", "a.wav"},
      {"\x95\x5C.wav", "\x95\x5C.wav"},    // 表: 0x5C is its trail byte
      {"dir\\\x95\x5C\\b.ogg", "b.ogg"},   // a real separator after it
      {"\x95\x5C\\\x95\x5C", "\x95\x5C"},  // and a name ending in it
      {"dir\\", ""},                       // nothing behind the separator
      {"dir/x.wav", "dir/x.wav"},          // only a backslash separates
      {"a\\\x81", "\x81"},                 // a lead byte at the very end
      {"\xA0\\x.wav", "\xA0\\x.wav"},      // 0xA0 counts as a lead byte
      {"\xA1\\x.wav", "x.wav"},            // 0xA1 (half-width kana) does not
      {"\xDF\\\xE0\\y", "\xE0\\y"},        // 0xDF begins nothing, 0xE0 does
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(path.substr(qpk::FileNameOffset(c.path)), c.name) << path;
  }
}

TEST(QpkLayoutTest, AreasAreWholeSectorsAtTheNamedBoundaries) {
  EXPECT_EQ(qpk::LinkMapSize(85), 256u);
  EXPECT_EQ(qpk::LinkMapSize(86), 512u);
  EXPECT_EQ(qpk::PointerTableSize(83), 256u);
  EXPECT_EQ(qpk::PointerTableSize(84), 512u);
  EXPECT_EQ(qpk::PointerTableSize(1), 256u);
  EXPECT_EQ(qpk::HeaderSize(0), 32u);
  EXPECT_EQ(qpk::HeaderSize(15), 32u);
  EXPECT_EQ(qpk::HeaderSize(16), 48u);
  EXPECT_EQ(qpk::HeaderSize(31), 48u);
  EXPECT_EQ(qpk::HeaderSize(32), 64u);
  EXPECT_EQ(qpk::FillSize(32, 224), 0u);
  EXPECT_EQ(qpk::FillSize(32, 225), 255u);
  EXPECT_EQ(qpk::FillSize(32, 1000), 248u);
}

TEST(QpkLayoutTest, SectorNumbersAndFooterAreLittleEndian) {
  uint8_t sector[3];
  qpk::PutSector(sector, 0xABCDEF);
  EXPECT_EQ(sector[0], 0xEF);
  EXPECT_EQ(sector[1], 0xCD);
  EXPECT_EQ(sector[2], 0xAB);

  uint8_t footer[16];
  qpk::BuildFooter(footer, 26, 0x1234);
  const uint8_t expected[16] = {0x4E, 0x4C, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00,
                                0x1A, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::string(footer, footer + 16), std::string(expected, expected + 16));
}

// The largest volume has its footer at sector 0xFFFFFF: a data size that
// reaches it fits, one byte more takes one more sector and does not. The
// data sizes are those of one entry named "a.wav" (32-byte header), or two
// such entries, in a link whose highest number gives the link map's size.
TEST(QpkLayoutTest, AVolumeFitsUpToItsFooterAtTheLastSector) {
  constexpr uint64_t kLimit = 0xFFFFFFull * 256 + 16;
  // One entry with link map and pointer table of one sector each: the
  // entry may take every sector but those two and the footer's.
  constexpr uint64_t kFullData = (0xFFFFFFull - 2) * 256 - 32;
  struct Case {
    const char* what;
    std::vector<uint64_t> data_sizes;
    uint64_t highest_link;
    uint64_t size;
    bool fits;
  } cases[] = {
      {"exactly at the limit", {kFullData}, 85, kLimit, true},
      {"one byte over", {kFullData + 1}, 85, kLimit + 256, false},
      {"one byte under: the same sectors", {kFullData - 1}, 85, kLimit, true},
      {"a sector under", {kFullData - 256}, 85, kLimit - 256, true},
      {"a link map of two sectors", {kFullData}, 86, kLimit + 256, false},
      {"two entries at the limit", {kFullData - 256, 1}, 85, kLimit, true},
      {"two entries one byte over", {kFullData - 255, 1}, 85, kLimit + 256, false},
      {"a source of 4 GiB", {1ull << 32}, 1, 512 + ((1ull << 32) + 256) + 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t entry_bytes = 0;
    for (uint64_t data : c.data_sizes) entry_bytes += ArchiveEntrySize(qpk::HeaderSize(5), data);
    const uint64_t size = ArchiveVolumeSize(c.data_sizes.size(), entry_bytes, c.highest_link);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(ArchiveVolumeFits(size), c.fits);
    EXPECT_EQ(size <= kArchiveVolumeBytes, c.fits);
  }
  EXPECT_EQ(kArchiveVolumeBytes, kLimit);
  EXPECT_EQ(kArchiveVolumeBytes, 4294967056u);
}

}  // namespace
