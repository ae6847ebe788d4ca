#include "tunepress/serial_number.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tunepress {
namespace {

TEST(SerialNumberTest, ClassicGeneratorSequence) {
  SerialGenerator one(1);
  EXPECT_EQ(one.Next(), 41);
  EXPECT_EQ(one.Next(), 18467);
  EXPECT_EQ(one.Next(), 6334);
  SerialGenerator zero(0);
  EXPECT_EQ(zero.Next(), 38);
  EXPECT_EQ(zero.Next(), 7719);
  // The state wraps in 32 bits.
  SerialGenerator top(0xFFFFFFFFu);
  EXPECT_EQ(top.Next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(SerialNumberTest, SeededWithTheTimeInSeconds) {
  std::time_t before = std::time(nullptr);
  int serial = StreamSerialNow();
  std::time_t after = std::time(nullptr);
  bool matches = false;
  for (std::time_t t = before; t <= after; ++t) {
    matches = matches || SerialGenerator(static_cast<uint32_t>(t)).Next() == serial;
  }
  EXPECT_TRUE(matches);
  EXPECT_GE(serial, 0);
  EXPECT_LE(serial, 32767);
}

}  // namespace
}  // namespace tunepress
