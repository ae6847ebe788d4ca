#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, Cp932AndUtf8RoundTrip) {
  std::string utf8;
  ASSERT_TRUE(platform::Cp932ToUtf8("\x95\x5C", &utf8));
  EXPECT_EQ(utf8, "\xE8\xA1\xA8");  // 表
  std::string back;
  ASSERT_TRUE(platform::Utf8ToCp932(utf8, &back));
  EXPECT_EQ(back, "\x95\x5C");
}

TEST(TextEncodingTest, DisplayConversionEscapesOnlyBadBytes) {
  // A lead byte at the very end has no trail byte.
  EXPECT_EQ(platform::Cp932ToUtf8ForDisplay("ab\x81"), "ab\\x81");
  std::string out;
  EXPECT_FALSE(platform::Utf8ToCp932("\xC3\xA9", &out));
  EXPECT_EQ(platform::EscapeNonAscii("a\xC3\xA9"), "a\\xC3\\xA9");
}

TEST(TextEncodingTest, LeadByteRuleBoundaries) {
  for (int b : {0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFF})
    EXPECT_TRUE(platform::IsCp932LeadByte(b)) << b;
  for (int b : {0x7F, 0xA1, 0xDF, 0x5C}) EXPECT_FALSE(platform::IsCp932LeadByte(b)) << b;
}

}  // namespace
