#include "tunepress/serial_number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "testing/test_system.h"

namespace tunepress {
namespace {

TEST(SerialNumberTest, ClassicGeneratorSequence) {
  CSerialGenerator one(1);
  EXPECT_EQ(one.Next(), 41);
  EXPECT_EQ(one.Next(), 18467);
  EXPECT_EQ(one.Next(), 6334);
  CSerialGenerator zero(0);
  EXPECT_EQ(zero.Next(), 38);
  EXPECT_EQ(zero.Next(), 7719);
  // The state wraps in 32 bits.
  CSerialGenerator top(0xFFFFFFFFu);
  EXPECT_EQ(top.Next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

// Calls StreamSerialNow() between two readings of the clock, puts its
// answer in *serial when given, and tells whether it is the first number
// of a generator seeded with one of the seconds in between.
bool SerialNowIsSeededByTheClock(int* serial = nullptr) {
  std::time_t before = std::time(nullptr);
  int now = StreamSerialNow();
  std::time_t after = std::time(nullptr);
  if (serial != nullptr) *serial = now;
  for (std::time_t t = before; t <= after; ++t) {
    if (CSerialGenerator(static_cast<uint32_t>(t)).Next() == now) return true;
  }
  return false;
}

TEST(SerialNumberTest, SeededWithTheTimeInSeconds) {
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
  int serial = -1;
  EXPECT_TRUE(SerialNowIsSeededByTheClock(&serial));
  EXPECT_GE(serial, 0);
  EXPECT_LE(serial, 32767);
}

TEST(SerialNumberTest, SourceDateEpochReplacesTheClock) {
  test_support::SetEnv("SOURCE_DATE_EPOCH", "1");
  EXPECT_EQ(StreamSerialNow(), 41);
  test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
  EXPECT_EQ(StreamSerialNow(), CSerialGenerator(1700000000u).Next());
  // The seed is the number of seconds modulo 2^32, as the clock's would be.
  struct Case {
    const char* text;
    uint32_t seed;
  };
  const Case cases[] = {{"0", 0}, {"4294967295", 0xFFFFFFFFu}, {"4294967296", 0}, {"007", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test_support::SetEnv("SOURCE_DATE_EPOCH", c.text);
    EXPECT_EQ(StreamSerialNow(), CSerialGenerator(c.seed).Next());
  }
  // A value that is not a number of seconds falls back to the clock.
  test_support::SetEnv("SOURCE_DATE_EPOCH", "soon");
  EXPECT_TRUE(SerialNowIsSeededByTheClock());
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace tunepress
