/*
 * Checks the string class through its public methods: construction, indexing, joining, comparison,
 * number reading, case changes, formatting and the slot interface. Most tests compare the
 * resulting text or value, while the indexing test also reads the debug output from stderr and the
 * joining test compares buffer addresses.
 */
#include "base/cstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CStringTest, ConstructionAndNullText) {
  CString null_text(static_cast<const char*>(nullptr));
  EXPECT_EQ(null_text.GetLength(), 0);
  EXPECT_STREQ(null_text.GetText(), "");
  // The literal 0 is an int, an exact match for the constructor taking a number of spaces, so this
  // is not a null text.
  EXPECT_STREQ(CString(0).GetText(), "");
  EXPECT_STREQ(CString(3).GetText(), "   ");
}

TEST(CStringTest, IndexingIsBoundedAndReportsOnDebugOutput) {
  CString s("abcde");
  testing::internal::CaptureStderr();
  // Index 5 is the terminating zero, still in range, so nothing is reported.
  EXPECT_EQ(s[5], '\0');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  // Both stray writes land in the scratch byte, which the unchanged text below confirms.
  s[6] = 'x';
  s[-1] = 'y';
  std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_NE(debug.find("(6)"), std::string::npos);
  EXPECT_NE(debug.find("(-1)"), std::string::npos);
  EXPECT_NE(debug.find("(abcde)"), std::string::npos);
  EXPECT_STREQ(s.GetText(), "abcde");
}

TEST(CStringTest, ZeroByteShortensAndAppendingEmptyKeepsBuffer) {
  CString s("abcdef");
  s[2] = '\0';
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_STREQ(s.GetText(), "ab");
  const char* before = s.GetText();
  s += CString("");
  // Compares addresses, not text: appending nothing must not reallocate, so earlier pointers stay
  // good.
  EXPECT_EQ(s.GetText(), before);
  s += s;  // appending to itself
  EXPECT_STREQ(s.GetText(), "abab");
  EXPECT_STREQ((CString("x") + "y" + CString("z")).GetText(), "xyz");
  EXPECT_STREQ(("a" + CString("b")).GetText(), "ab");
}

TEST(CStringTest, LeadByteBoundaries) {
  for (int b : {0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFF}) {
    char text[2] = {static_cast<char>(b), 0};
    EXPECT_TRUE(CString(text).IsLeadByte(0)) << b;
  }
  // The neighbours just outside the two lead-byte ranges.
  for (int b : {0x7F, 0xA1, 0xDF}) {
    char text[2] = {static_cast<char>(b), 0};
    EXPECT_FALSE(CString(text).IsLeadByte(0)) << b;
  }
}

TEST(CStringTest, OrderIsUnsignedBytewise) {
  EXPECT_TRUE(CString("ABC") < CString("abc"));
  EXPECT_TRUE(CString("") < CString("a"));
  EXPECT_TRUE(CString("ab") < CString("abc"));
  // 0x7A against 0x81: with signed chars the second would be negative and the order reversed.
  EXPECT_TRUE(CString("z") < CString("\x81\x40"));
  EXPECT_FALSE(CString("abc") < CString("abc"));
  EXPECT_TRUE(CString("abc") == "abc");
  EXPECT_FALSE(CString("abc") == CString("abcd"));
}

TEST(CStringTest, ToInt) {
  // The smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12ab", 12},      {"", 0},
               {"  -7", -7},      {"+3", 3},
               {"abc", 0},        {"\t\n\v\f\r 5", 5},
               {"4294967297", 1}, {"-2147483648", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(CString(c.text).ToInt(), c.value) << c.text;
}

TEST(CStringTest, CaseChangesFromIndexOnly) {
  CString s("abcdef");
  s.MakeUpper(3);
  EXPECT_STREQ(s.GetText(), "abcDEF");
  // 6 equals the length and is already out of range, so neither this call nor the next changes
  // anything.
  s.MakeUpper(6);
  s.MakeUpper(-1);
  EXPECT_STREQ(s.GetText(), "abcDEF");
  s.MakeLower(0);
  EXPECT_STREQ(s.GetText(), "abcdef");
  CString sjis("\x83\x61");  // the trail byte 0x61 is changed: byte by byte
  sjis.MakeUpper(0);
  EXPECT_STREQ(sjis.GetText(), "\x83\x41");
}

TEST(CStringTest, FormatKeepsAtMost1023Bytes) {
  CString s;
  EXPECT_STREQ(s.Format("%02d", 7).GetText(), "07");
  std::string exact(1023, 'x');
  EXPECT_EQ(s.Format("%s", exact.c_str()).GetLength(), 1023);
  std::string longer(5000, 'y');
  EXPECT_EQ(s.Format("%s", longer.c_str()).GetLength(), 1023);
}

TEST(CStringTest, SetTextThroughSlotTable) {
  CString s("old");
  IStringSlots* slots = &s;
  slots->SetText("new");
  EXPECT_STREQ(s.GetText(), "new");
  slots->SetText(nullptr);
  EXPECT_STREQ(slots->GetBuffer(), "");
}

}  // namespace
