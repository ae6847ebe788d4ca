/*
 * Checks the token reader on texts held in memory, on files, and CToken::Set by itself. The main
 * test runs a table: each row goes through AnalyseText, and the result, tokens, shown messages and
 * recorded faults are compared as plain text, which Tokens, Messages and Faults produce. A second
 * test follows the places of tokens over several lines, and the last two cover unreadable files
 * and an unknown token type.
 */
#include "base/token_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using test_support::Notice;

// A token as text: "i:12" or "s:abc", or "s!" for a string token without
// value and "i!" likewise.
std::vector<std::string> Tokens(const CTokenFile& file) {
  std::vector<std::string> out;
  for (int i = 0; i < file.GetCount(); ++i) {
    const CToken* t = file.GetToken(i);
    // Whatever is not an integer is treated as a string, which is enough because AnalyseText
    // appends only these two kinds.
    if (t->GetType() == CToken::kInteger) {
      out.push_back(t->GetIntValue() ? "i:" + std::to_string(*t->GetIntValue()) : "i!");
    } else {
      out.push_back(t->GetStringValue() ? "s:" + std::string(t->GetStringValue()->GetText())
                                        : "s!");
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string text;
  bool result;
  std::vector<std::string> tokens;
  std::string messages;  // CP932, each followed by '\n' in the table
  std::string faults;    // "line:column what", joined by '|'
};

// Joins the faults in the order they were met, so a row also fixes which one comes first. A
// reading without faults gives an empty string.
std::string Faults(const CTokenFile& file) {
  std::string out;
  for (const TokenFault& fault : file.GetFaults()) {
    if (!out.empty()) out += '|';
    out += std::to_string(fault.place.line) + ":" + std::to_string(fault.place.column) + " " +
           fault.what;
  }
  return out;
}

// Cuts the table's text at each '|' and wraps the pieces with Notice, as ErrorBox would write
// them. An empty text yields nothing, so such a row demands that no message appears.
std::string Messages(const std::string& joined) {
  std::string out;
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find('|', start);
    if (end == std::string::npos) end = joined.size();
    out += Notice(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(CTokenFileTest, TableOfTexts) {
  // These lengths sit on the limits: 4093 bytes is the longest string that fits, 4094 is one too
  // many, and 1023 digits is the longest number.
  const std::string long_string(4093, 'a');
  const std::string too_long(4094, 'b');
  const std::string digits1023(1023, '1');
  // Literals are split after a hex escape when a hex digit follows, since the escape would
  // otherwise take that digit in. Columns count characters, not bytes. In the row of 4094 bytes
  // the opening quote is column 1, the letters fill 2 to 4095, and the quote left unread is found
  // at 4096. In "double-byte character after others" the string takes columns 1 to 4, the comma 5,
  // the tab 6, the digit 7 and the blank 8, so the fault is at 9.
  const Case cases[] = {
      {"quoted magic", "\"#SonBinder\"\r\n", true, {"s:#SonBinder"}, "", ""},
      {"unquoted word",
       "#SonBinder\r\n",
       false,
       {},
       "解析不能な文字が出現しました",
       "1:1 引用符の外の文字「#」(0x23)"},
      {"commas and blanks", "1,2 ,, 3\r\n", true, {"i:1", "i:2", "i:3"}, "", ""},
      {"LF-only line end",
       "1\n2",
       false,
       {"i:1"},
       "解析不能な文字が出現しました",
       "1:2 改行がLFだけです"},
      {"LF-only after CR LF lines",
       "\"#SonBinder\"\r\n\"SOUNDWA.QPK\"\n",
       false,
       {"s:#SonBinder", "s:SOUNDWA.QPK"},
       "解析不能な文字が出現しました",
       "2:14 改行がLFだけです"},
      {"CR swallows the next byte", "1\rX2", true, {"i:1", "i:2"}, "", ""},
      {"full-width space",
       "1\x81\x40 \t\x81\x40"
       "2",
       true,
       {"i:1", "i:2"},
       "",
       ""},
      {"full-width space inside",
       "\"a\x81\x40"
       "b\"",
       true,
       {"s:a\x81\x40"
        "b"},
       "",
       ""},
      {"space inside", "\"a b\"", true, {"s:a b"}, "", ""},
      {"comma inside",
       "\"a,b\"",
       false,
       {"s:"},
       "文字列変換に失敗しました。文字列の途中に,があります。|解析不能な文字が出現しました",
       "1:3 文字列の中に「,」があります|1:4 引用符の外の文字「b」(0x62)"},
      {"line end inside",
       "\"ab\r\n3",
       true,
       {"s:", "i:3"},
       "文字列変換に失敗しました。文字列の途中に改行があります。",
       "1:1 文字列を閉じる「\"」がないまま行が終わっています"},
      {"unclosed",
       "1 \"abc",
       true,
       {"i:1", "s:"},
       "文字列変換に失敗しました。\"がありません。",
       "1:3 文字列を閉じる「\"」がありません"},
      {"trail bytes 0x22 and 0x2C", "\"\x83\x22\x83\x2C\"", true, {"s:\x83\x22\x83\x2C"}, "", ""},
      // The string ends at the lone lead byte, which no token may then begin.
      {"lead byte at the very end",
       "\"ab\x83",
       false,
       {"s:"},
       "文字列変換に失敗しました。\"がありません。|解析不能な文字が出現しました",
       "1:1 文字列を閉じる「\"」がありません|1:4 予期しないバイト0x83"},
      {"lead byte outside a string",
       "\x83\x41",
       false,
       {},
       "解析不能な文字が出現しました",
       "1:1 引用符の外の文字「\x83\x41」(0x83 0x41)"},
      // Double-byte characters and tabs are one character each.
      {"double-byte character after others",
       "\"\x95\x5C\x95\x5C\",\t1 \x95\x5C",
       false,
       {"s:\x95\x5C\x95\x5C", "i:1"},
       "解析不能な文字が出現しました",
       "1:9 引用符の外の文字「\x95\x5C」(0x95 0x5C)"},
      {"a pair that is no CP932 character",
       "\x80\x20",
       false,
       {},
       "解析不能な文字が出現しました",
       "1:1 予期しないバイト0x80 0x20"},
      {"a control byte",
       "1\r\n 2\x07",
       false,
       {"i:1", "i:2"},
       "解析不能な文字が出現しました",
       "2:3 予期しないバイト0x07"},
      {"4093-byte string", "\"" + long_string + "\"", true, {"s:" + long_string}, "", ""},
      // Reading goes on at the byte that did not fit: here the closing quote,
      // which opens a string that never closes.
      {"4094-byte string",
       "\"" + too_long + "\"",
       true,
       {"s:", "s:"},
       "文字列変換に失敗しました|文字列変換に失敗しました。\"がありません。",
       "1:1 文字列が4093バイトを超えています|1:4096 文字列を閉じる「\"」がありません"},
      {"wrapping numbers",
       "4294967296 2147483648 007",
       true,
       {"i:0", "i:-2147483648", "i:7"},
       "",
       ""},
      {"1023 digits",
       digits1023,
       true,
       {"i:" + std::to_string(static_cast<int32_t>([&] {
          // 1023 ones are far beyond 32 bits, so the expected value is computed with the same
          // wrapping arithmetic the reader uses.
          uint32_t v = 0;
          for (int i = 0; i < 1023; ++i) v = v * 10 + 1;
          return v;
        }()))},
       "",
       ""},
      {"1024 digits",
       std::string(1023, '0') + "5",
       true,
       {"i:0", "i:5"},
       "数字変換に失敗しました。(CTokenFile::GetInt())",
       "1:1 数字が1023桁を超えています"},
      {"Ctrl-Z ends the text", "1\x1A#garbage\x83", true, {"i:1"}, "", ""},
      {"no separator needed", "12\"ab\"", true, {"i:12", "s:ab"}, "", ""},
      {"half-width katakana outside",
       "\xB1",
       false,
       {},
       "解析不能な文字が出現しました",
       "1:1 引用符の外の文字「\xB1」(0xB1)"},
      // A line feed inside a string is taken, and starts a line for the
      // places after it.
      {"line feed inside a string",
       "\"a\nb\" x",
       false,
       {"s:a\nb"},
       "解析不能な文字が出現しました",
       "2:4 引用符の外の文字「x」(0x78)"},
      {"half-width katakana inside", "\"\xB1\"", true, {"s:\xB1"}, "", ""},
  };
  for (const Case& c : cases) {
    // A new reader for each row, because AnalyseText adds to the token list without emptying it.
    CTokenFile file;
    testing::internal::CaptureStderr();
    bool result = file.AnalyseText(reinterpret_cast<const unsigned char*>(c.text.data()),
                                   static_cast<int32_t>(c.text.size()));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(Tokens(file), c.tokens) << c.name;
    // Compares all of the captured output, so an additional or repeated message fails the row as
    // well.
    EXPECT_EQ(shown, Messages(c.messages)) << c.name;
    EXPECT_EQ(Faults(file), c.faults) << c.name;
  }
}

// Every token knows where it begins, as an editor counts: lines from CR LF
// (or CR and the byte it swallows), characters with a double-byte one as
// one; the end is after the last byte, or at a Ctrl-Z.
TEST(CTokenFileTest, TokensKnowTheirPlaces) {
  const std::string text =
      "\"#SonBinder\"\r\n"
      "\t\"\x95\x5C\", 12,\x81\x40\"x\"\r\n"
      "\r\n"
      "7\rX8\x1A 9";
  CTokenFile file;
  ASSERT_TRUE(file.AnalyseText(reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int32_t>(text.size())));
  const int expected[][2] = {{1, 1}, {2, 2}, {2, 7}, {2, 11}, {4, 1}, {5, 2}};
  ASSERT_EQ(file.GetCount(), 6);
  for (int i = 0; i < file.GetCount(); ++i) {
    EXPECT_EQ(file.GetToken(i)->GetPlace().line, expected[i][0]) << i;
    EXPECT_EQ(file.GetToken(i)->GetPlace().column, expected[i][1]) << i;
  }
  // The end is the Ctrl-Z itself, right after the 8; the 9 behind it is not read and gives no
  // token.
  EXPECT_EQ(file.GetEndPlace().line, 5);
  EXPECT_EQ(file.GetEndPlace().column, 3);
  EXPECT_TRUE(file.GetFaults().empty());
}

TEST(CTokenFileTest, MissingAndEmptyFilesReadAsNoTokens) {
  test_support::TempFolder dir;
  dir.Write("empty.hed", "");
  // Both files make Load fail without a message of its own, so the one notice from Analisys is all
  // that may be shown.
  for (const char* name : {"empty.hed", "missing.hed"}) {
    CTokenFile file;
    std::string path = dir.path() + name;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(file.Analisys(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Notice("[" + path + "]ファイルが見つかりません。"));
    EXPECT_EQ(file.GetCount(), 0);
    // With no tokens, -1 and 0 lie just outside the valid range on either side, and both must give
    // null instead of reading the list.
    EXPECT_EQ(file.GetToken(-1), nullptr);
    EXPECT_EQ(file.GetToken(0), nullptr);
  }
}

TEST(CTokenTest, SetRejectsUnknownType) {
  CToken token;
  testing::internal::CaptureStderr();
  // 4 is the first number above the known types 1 to 3.
  EXPECT_FALSE(token.Set(4, 0, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("nType(4)の値が不正"));
  // The same token can be set again after a refusal. The empty kind succeeds without a value, so
  // both getters return null.
  EXPECT_TRUE(token.Set(CToken::kEmpty, 0, nullptr));
  EXPECT_EQ(token.GetIntValue(), nullptr);
  EXPECT_EQ(token.GetStringValue(), nullptr);
}

}  // namespace
