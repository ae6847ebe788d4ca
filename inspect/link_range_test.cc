/*
 * Runs ParseLinkRange over a table of accepted and refused texts. Refused texts must also leave
 * the caller's range as it was, which the loop checks with a marker value.
 */
#include "inspect/link_range.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkRangeTest, OneLinkOrARangeOfLinkNumbers) {
  const struct {
    const char* text;
    bool ok;
    int32_t first;
    int32_t last;
  } cases[] = {
      // clang-format off
      {"5", true, 5, 5},
      {"3-9", true, 3, 9},
      {"7-7", true, 7, 7},
      {"1-65535", true, 1, 65535},
      {"00005", true, 5, 5},    // leading zeros within the five digits of 65535
      {"000005", false, 0, 0},  // beyond them
      {"9-2", false, 0, 0},     // N > M
      {"0", false, 0, 0},
      {"65536", false, 0, 0},
      {"99999999999", false, 0, 0},
      {"", false, 0, 0},
      {"-5", false, 0, 0},
      {"5-", false, 0, 0},
      {"1--5", false, 0, 0},
      {"+5", false, 0, 0},
      {"5 ", false, 0, 0},
      {"5x", false, 0, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    LinkRange range;
    // No accepted text can give -1, as link numbers begin at 1. Finding it after a refusal shows
    // that the range was not written, not even with a first half that was valid, as in "9-2".
    range.first = -1;
    ASSERT_EQ(ParseLinkRange(c.text, &range), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(range.first, c.first) << c.text;
      EXPECT_EQ(range.last, c.last) << c.text;
    } else {
      EXPECT_EQ(range.first, -1) << c.text;
    }
  }
}

}  // namespace
