#include "inspect/display_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace {

// File times from the first tick to the last, both ways of writing them:
// the fraction only in ISO text, and only when it is not whole.
TEST(DisplayTextTest, FileTimeTextForEveryRangeOfFileTime) {
  const struct {
    uint64_t file_time;
    const char* iso;
    const char* to_the_second;
  } cases[] = {
      {0, "1601-01-01T00:00:00Z", "1601-01-01 00:00:00"},
      {platform::kUnixEpochAsFileTime - 1, "1969-12-31T23:59:59.9999999Z", "1969-12-31 23:59:59"},
      {platform::kUnixEpochAsFileTime, "1970-01-01T00:00:00Z", "1970-01-01 00:00:00"},
      {132223104005000000ULL, "2020-01-01T00:00:00.5000000Z", "2020-01-01 00:00:00"},
      {133536836960000001ULL, "2024-02-29T12:34:56.0000001Z", "2024-02-29 12:34:56"},
      {UINT64_MAX, "60056-05-28T05:36:10.9551615Z", "60056-05-28 05:36:10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTimeText(c.file_time), c.iso) << c.file_time;
    EXPECT_EQ(FileTimeText(c.file_time, TimeText::kIso), c.iso) << c.file_time;
    EXPECT_EQ(FileTimeText(c.file_time, TimeText::kToTheSecond), c.to_the_second) << c.file_time;
  }
}

}  // namespace
