/*
 * Follows one buffer through a first append, an exact fill and an overflow by one byte, checking
 * capacity and contents.
 */
#include "tunepress/output_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunepress {
namespace {

TEST(OutputBufferTest, GrowsByTheAppendPlus64KibOnlyWhenFull) {
  COutputBuffer buffer;
  std::vector<unsigned char> ten(10, 0xA1);
  ASSERT_TRUE(buffer.Append(ten.data(), ten.size()));
  EXPECT_EQ(buffer.GetCapacity(), 10u + 65536u);
  std::vector<unsigned char> rest(65536, 0xB2);
  // Size reaches 65546, equal to the capacity; growth needs an append larger than the room left.
  ASSERT_TRUE(buffer.Append(rest.data(), rest.size()));  // exactly fills it
  EXPECT_EQ(buffer.GetCapacity(), 10u + 65536u);
  const unsigned char one = 0xC3;
  ASSERT_TRUE(buffer.Append(&one, 1));
  // 65546 + 1 + 65536 gives 131083.
  EXPECT_EQ(buffer.GetCapacity(), 10u + 65536u + 1u + 65536u);
  ASSERT_EQ(buffer.GetSize(), 10u + 65536u + 1u);
  EXPECT_EQ(buffer.GetData()[0], 0xA1);
  EXPECT_EQ(buffer.GetData()[9], 0xA1);
  EXPECT_EQ(buffer.GetData()[10], 0xB2);
  EXPECT_EQ(buffer.GetData()[65545], 0xB2);
  EXPECT_EQ(buffer.GetData()[65546], 0xC3);
  // A zero length returns before the copy, so null is accepted.
  EXPECT_TRUE(buffer.Append(nullptr, 0));
  EXPECT_EQ(buffer.GetSize(), 10u + 65536u + 1u);
}

}  // namespace
}  // namespace tunepress
