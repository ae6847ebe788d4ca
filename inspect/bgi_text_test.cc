/*
 * Runs IsXxiTableText on a complete loop table and on damaged texts, most of them cut or spliced
 * from that same table. Since the damage is placed by offsets into the table, the expected
 * positions follow when its text is edited, except for the fixed offset 20, which must stay
 * outside quotes and comments.
 */
#include "inspect/bgi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of a loop table as the program writes it.
const char kLoopTable[] =
    "Version=  1\r\n\r\ndata DWORD{\r\n\t\"バージョン\"=  1\r\n}\r\nNumofLink  = 4\r\n"
    "NumofDWORD = 256\r\nNumofString=   0\r\nDefaultDWORD[0] =  -1\r\n\r\nDWORD{\r\n"
    "// コメント\r\n         3,         0,         0,        -1,-1\r\n}";

TEST(BgiTextTest, TheProgramsLoopTableIsXxiText) {
  // 99 is no expected position, so a refusal that left the value unset would show.
  size_t at = 99;
  std::string why;
  EXPECT_TRUE(IsXxiTableText(kLoopTable, &at, &why)) << why;
  EXPECT_TRUE(IsXxiTableText(std::string(kLoopTable) + "\r\n", &at, &why)) << why;
}

TEST(BgiTextTest, DamagedTextIsNoXxiTable) {
  const std::string table = kLoopTable;
  // The first quote opens the key; the text cut two bytes later must be refused at this quote, not
  // at its end.
  const size_t key = table.find('"');
  const struct {
    const char* what;
    std::string text;
    size_t at;
    const char* why;
  } cases[] = {
      {"garbage", std::string("\x8d\x12\xff", 3), 0, "it does not begin with \"Version\""},
      {"empty", "", 0, "it does not begin with \"Version\""},
      {"a control byte", table.substr(0, 20) + '\x07' + table.substr(20), 20,
       "byte 0x07 begins no XXI token"},
      {"a high byte outside keys", table.substr(0, 20) + "\x82\xa0" + table.substr(20), 20,
       "byte 0x82 begins no XXI token"},
      {"a stray quote", table.substr(0, table.size() - 1) + "\"}", table.size() - 1,
       "a quoted key is not closed"},
      {"cut short", table.substr(0, key + 3), key, "a quoted key is not closed"},
      {"no closing brace", table.substr(0, table.size() - 1), table.size() - 4,
       "it does not end with \"}\""},
      {"a lead byte at the end of a comment", "Version=1 // \x82", 13,
       "a two-byte character is cut short"},
  };
  // Without the brace the table ends in CR LF. Both are skipped as blanks, so the position
  // reported is the byte before them, table.size() - 4.
  for (const auto& c : cases) {
    size_t at = 99;
    std::string why;
    EXPECT_FALSE(IsXxiTableText(c.text, &at, &why)) << c.what;
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

}  // namespace
