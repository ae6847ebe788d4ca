#include "script/link_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(LinkNumberTest, FileNumberIsTheFirstRunOfDigits) {
  struct Case {
    std::string name;
    int32_t number;
  } cases[] = {
      {"se001.wav", 1},
      {"bgm012_loop.wav", 12},
      {"v2x35.wav", 2},
      {"a1.wav", 1},
      {"b01.wav", 1},
      {"se0.wav", 0},
      {"intro.wav", -1},
      {"", -1},
      {"効果05.wav", 5},
      // The byte after a lead byte is never a digit of its own.
      {"\x81"
       "12.wav",
       2},
      {"\x81"
       "1.wav",
       -1},
      {"\x95\x5C"
       "3.wav",
       3},
      {"a\x81", -1},
      {"se65535.wav", 65535},
      {"se2147483647.wav", INT32_MAX},
      // Too large for 32 bits: never wrapped round to a small valid number.
      {"se2147483648.wav", INT32_MAX},
      {"se4294967297.wav", INT32_MAX},
      {"se99999999999999999999.wav", INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNumberOf(CString(c.name.c_str())), c.number) << c.name;
  }
}

TEST(LinkNumberTest, LinkIsTheNumberPlusTheOffsetWithinTheArchivesRange) {
  struct Case {
    const char* name;
    int32_t offset;
    bool numbered;
    int64_t sum;
    int32_t link;
    bool accepted;
  } cases[] = {
      {"se1.wav", 0, true, 1, 1, true},
      {"se1.wav", 99, true, 100, 100, true},
      {"se100.wav", -99, true, 1, 1, true},
      {"se65535.wav", 0, true, 65535, 65535, true},
      {"se1.wav", 65534, true, 65535, 65535, true},
      // Beyond the archive's range: the sum is registered and refused there.
      {"se0.wav", 0, true, 0, 0, false},
      {"se1.wav", 65535, true, 65536, 65536, false},
      {"se65536.wav", 0, true, 65536, 65536, false},
      {"se5.wav", -10, true, -5, -5, false},
      {"intro.wav", 5, false, 0, -1, false},
      // A sum outside 32 bits is never wrapped into range.
      {"se2147483647.wav", 1, true, 2147483648LL, -1, false},
      {"se2147483646.wav", 1, true, INT32_MAX, INT32_MAX, false},
      {"se1.wav", INT32_MIN, true, INT32_MIN + 1LL, INT32_MIN + 1, false},
      // Digits beyond 32 bits stay refused, whatever the offset: a wrapped
      // offset token that would bring INT32_MAX back into range does not.
      {"se99999999999.wav", -2147418113, true, INT32_MAX - 2147418113LL, -1, false},
      {"se4294967297.wav", 0, true, INT32_MAX, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " + " + std::to_string(c.offset));
    const LinkNumber number = LinkNumberOf(CString(c.name), c.offset);
    EXPECT_EQ(number.numbered, c.numbered);
    if (c.numbered) {
      EXPECT_EQ(number.sum, c.sum);
    }
    EXPECT_EQ(number.link, c.link);
    EXPECT_EQ(number.accepted, c.accepted);
  }
}

TEST(LinkNumberTest, DriveLettersAToZAreVolumes1To26) {
  const struct {
    int32_t drive_index;
    int32_t volume;
  } cases[] = {
      {0, 1}, {1, 2}, {25, 26}, {26, 0}, {-1, 0}, {'A' - 'a', 0}, {INT32_MIN, 0}, {INT32_MAX, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeOfDrive(c.drive_index), c.volume) << c.drive_index;
  }
}

}  // namespace
