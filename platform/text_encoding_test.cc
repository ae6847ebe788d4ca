#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(TextEncodingTest, Cp932AndUtf8RoundTrip) {
  std::string utf8;
  ASSERT_TRUE(platform::Cp932ToUtf8("\x95\x5C", &utf8));
  EXPECT_EQ(utf8, "\xE8\xA1\xA8");  // 表
  std::string back;
  ASSERT_TRUE(platform::Utf8ToCp932(utf8, &back));
  EXPECT_EQ(back, "\x95\x5C");
}

// ASCII text takes a path of its own; text with one byte beyond it takes
// the converter. Both must give what the other would.
TEST(TextEncodingTest, AsciiAndMixedTextConvertTheSameWay) {
  std::string ascii;
  for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
  std::string out;
  ASSERT_TRUE(platform::Cp932ToUtf8(ascii, &out));
  EXPECT_EQ(out, ascii);
  ASSERT_TRUE(platform::Utf8ToCp932(ascii, &out));
  EXPECT_EQ(out, ascii);
  ASSERT_TRUE(platform::Cp932ToUtf8(ascii + "\x82\xA0", &out));  // あ at the end
  EXPECT_EQ(out, ascii + "\xE3\x81\x82");
  ASSERT_TRUE(platform::Utf8ToCp932("\xE3\x81\x82" + ascii, &out));
  EXPECT_EQ(out, "\x82\xA0" + ascii);
  // A lone lead byte after ASCII still fails.
  EXPECT_FALSE(platform::Cp932ToUtf8("music/a\x81", &out));
}

TEST(TextEncodingTest, DisplayConversionEscapesOnlyBadBytes) {
  // A lead byte at the very end has no trail byte.
  EXPECT_EQ(platform::Cp932ToUtf8ForDisplay("ab\x81"), "ab\\x81");
  std::string out;
  EXPECT_FALSE(platform::Utf8ToCp932("\xC3\xA9", &out));
  EXPECT_EQ(platform::EscapeNonAscii("a\xC3\xA9"), "a\\xC3\\xA9");
}

// Every control byte but a tab (and a line feed when kept) becomes its \xNN
// escape, wherever it stands; text without one comes back as it is.
TEST(TextEncodingTest, ControlBytesAreEscapedWhereverTheyStand) {
  // Text and its escape, with line feeds kept and without.
  const std::vector<std::array<std::string, 3>> cases = {
      {"plain text, \t and \x80\xFF", "plain text, \t and \x80\xFF",
       "plain text, \t and \x80\xFF"},
      {"", "", ""},
      {"a\nb", "a\nb", "a\\x0Ab"},
      {"\x1B[2J", "\\x1B[2J", "\\x1B[2J"},
      {"end\x7F", "end\\x7F", "end\\x7F"},
      {"x\ry\x01z\n", "x\\x0Dy\\x01z\n", "x\\x0Dy\\x01z\\x0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::EscapeControlBytes(c[0], true), c[1]) << c[0];
    EXPECT_EQ(platform::EscapeControlBytes(c[0], false), c[2]) << c[0];
  }
}

TEST(TextEncodingTest, LeadByteRuleBoundaries) {
  for (int b : {0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFF})
    EXPECT_TRUE(platform::IsCp932LeadByte(b)) << b;
  for (int b : {0x7F, 0xA1, 0xDF, 0x5C}) EXPECT_FALSE(platform::IsCp932LeadByte(b)) << b;
}

}  // namespace
