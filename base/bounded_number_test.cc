/*
 * Runs ParseBoundedNumber over a table of texts and bounds, checking both the answer and that a
 * refused text leaves the output alone; a second test covers a zero byte inside the text.
 */
#include "base/bounded_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(BoundedNumberTest, DigitsOnlyWithinTheBoundsAndTheirLength) {
  const struct {
    const char* text;
    int32_t least;
    int32_t most;
    bool ok;
    int32_t value;
  } cases[] = {
      {"8", 1, 256, true, 8},
      {"256", 1, 256, true, 256},
      {"1", 1, 256, true, 1},
      {"007", 1, 256, true, 7},  // leading zeros within the length of 256
      {"0007", 1, 256, false, 0},
      {"000", 1, 256, false, 0},  // below the least
      {"0", 0, 9, true, 0},
      {"257", 1, 256, false, 0},
      {"999", 1, 256, false, 0},
      {"", 1, 256, false, 0},
      {"+8", 1, 256, false, 0},
      {"-8", 1, 256, false, 0},
      {" 8", 1, 256, false, 0},
      {"8 ", 1, 256, false, 0},
      {"8x", 1, 256, false, 0},
      {"x8", 1, 256, false, 0},
      {"1.0", 1, 256, false, 0},
      {"65535", 1, 65535, true, 65535},
      {"00001", 1, 65535, true, 1},
      {"65536", 1, 65535, false, 0},
      {"99999999999999999999", 1, 65535, false, 0},
      {"2147483647", 0, INT32_MAX, true, INT32_MAX},
      {"2147483648", 0, INT32_MAX, false, 0},
      {"9999999999", 0, INT32_MAX, false, 0},
  };
  for (const auto& c : cases) {
    // Below every least in the table, so an unchanged -1 proves that a refused text wrote nothing.
    int32_t value = -1;
    EXPECT_EQ(ParseBoundedNumber(c.text, c.least, c.most, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -1) << '"' << c.text << '"';
  }
}

TEST(BoundedNumberTest, AnEmbeddedNulIsNoDigit) {
  int32_t value = -1;
  // The length is given because a plain literal would end at the zero byte and be read as a valid
  // 1.
  EXPECT_FALSE(ParseBoundedNumber(std::string("1\0", 2), 1, 256, &value));
  EXPECT_EQ(value, -1);
}

}  // namespace
