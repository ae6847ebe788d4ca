#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"

namespace {

class ParseTest : public ::testing::Test {
 protected:
  bool Parse(const std::string& text, const char* path = "table.txt") {
    EXPECT_TRUE(compiler_.GetLexer().SetText(text.data(), text.size(), path));
    return compiler_.Parse();
  }
  const XxiTable& Table() { return compiler_.GetTable(); }
  std::vector<int32_t> Link(int32_t link) {
    std::vector<int32_t> values;
    for (int32_t j = 0; j < Table().value_count; ++j) values.push_back(Table().Value(link, j));
    return values;
  }

  CXxiCompiler compiler_;
};

using Values = std::vector<int32_t>;

TEST_F(ParseTest, ExampleTextGivesItsTable) {
  ASSERT_TRUE(
      Parse("Version = 1\n"
            "data DWORD {\n"
            "    \"バージョン\" = 1\n"
            "}\n"
            "NumofLink = 3\n"
            "NumofDWORD = 3\n"
            "NumofString = 0\n"
            "DefaultDWORD[0] = -1\n"
            "DWORD {\n"
            "    // three links\n"
            "    1, 1, 0, 7\n"
            "    [2-2], 5, 6\n"
            "}\n"))
      << GetLastMessage();
  EXPECT_EQ(Table().version, 1);
  EXPECT_EQ(Table().numof_link, 3);
  EXPECT_EQ(Table().numof_dword, 3);
  EXPECT_EQ(Table().numof_string, 0);
  EXPECT_EQ(Link(0), (Values{-1, 0, 0}));
  EXPECT_EQ(Link(1), (Values{1, 0, 7}));
  EXPECT_EQ(Link(2), (Values{5, 6, 0}));
  ASSERT_EQ(Table().pairs.size(), 1u);
  EXPECT_EQ(Table().pairs.begin()->first, "\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93");
  EXPECT_EQ(Table().pairs.begin()->second, 1);
}

TEST_F(ParseTest, EmptyOrCommentOnlyTextIsAnEmptyTable) {
  for (const char* text : {"", " \r\n\t", "// only a comment\n// and one more"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Parse(text));
    EXPECT_EQ(Table().version, -1);
    EXPECT_EQ(Table().numof_link, 0);
    EXPECT_EQ(Table().numof_dword, 0);
    EXPECT_EQ(Table().numof_string, 0);
    EXPECT_EQ(Table().link_count, 0);
    EXPECT_TRUE(Table().pairs.empty());
  }
}

TEST_F(ParseTest, RowsNeedNoSeparatorAndKeepValuesTheyDoNotSet) {
  ASSERT_TRUE(Parse("NumofLink=2 NumofDWORD=1 DWORD{0,5 1,6}")) << GetLastMessage();
  EXPECT_EQ(Link(0), (Values{5}));
  EXPECT_EQ(Link(1), (Values{6}));

  ASSERT_TRUE(
      Parse("NumofLink=4 NumofDWORD=3 DefaultDWORD[1]=9 "
            "DWORD{[0-3],1 2,7,8 2 [3-1],4,4,4}"))
      << GetLastMessage();
  EXPECT_EQ(Link(0), (Values{1, 9, 0}));
  EXPECT_EQ(Link(1), (Values{1, 9, 0}));
  EXPECT_EQ(Link(2), (Values{7, 8, 0}));  // a later row overwrites value by value
  EXPECT_EQ(Link(3), (Values{1, 9, 0}));  // [3-1] writes nothing
}

TEST_F(ParseTest, StatementsTakeEffectInOrderAndMayRepeat) {
  ASSERT_TRUE(
      Parse("Version=1 Version=2 NumofLink=2 NumofDWORD=2 DWORD{0,1,1} "
            "NumofDWORD=2 NumofLink=0 data DWORD{\"k\"=1 \"k\"=3}"))
      << GetLastMessage();
  EXPECT_EQ(Table().version, 2);
  EXPECT_EQ(Table().numof_link, 0);    // written as given
  EXPECT_EQ(Table().link_count, 2);    // 0 or less keeps the records
  EXPECT_EQ(Link(0), (Values{0, 0}));  // NumofDWORD again reset the values
  ASSERT_EQ(Table().pairs.size(), 1u);
  EXPECT_EQ(Table().pairs.at("k"), 3);
}

TEST_F(ParseTest, CountsInAnyOrderGiveEveryLinkItsValuesAndStrings) {
  // NumofDWORD and NumofString before NumofLink, and NumofLink given again
  // after them: every record still holds the values and strings counted.
  ASSERT_TRUE(
      Parse("NumofDWORD=2 NumofString=1 NumofLink=2 DefaultDWORD[1]=-1 "
            "DWORD{1,4,5} NumofLink=3 DWORD{2,6}"))
      << GetLastMessage();
  EXPECT_EQ(Table().link_count, 3);
  EXPECT_EQ(Table().value_count, 2);
  EXPECT_EQ(Table().string_count, 1);
  EXPECT_EQ(Link(0), (Values{0, 0}));  // new records: the old values are gone
  EXPECT_EQ(Link(1), (Values{0, 0}));
  EXPECT_EQ(Link(2), (Values{6, 0}));
  // NumofString changes no values.
  ASSERT_TRUE(Parse("NumofLink=1 NumofDWORD=1 DWORD{0,3} NumofString=4"));
  EXPECT_EQ(Link(0), (Values{3}));
  EXPECT_EQ(Table().string_count, 4);
}

TEST_F(ParseTest, KeysAreOrderedByTheirUnsignedBytes) {
  ASSERT_TRUE(Parse("data DWORD{\"B\"=3 \"\x83\x6F\"=4 \"AB\"=2 \"A\"=1 \"\"=0 \"}=\"=5}"))
      << GetLastMessage();
  std::vector<std::string> keys;
  for (const auto& pair : Table().pairs) keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "A", "AB", "B", "}=", "\x83\x6F"}));
}

TEST_F(ParseTest, EachParseStartsFromAnEmptyTable) {
  ASSERT_TRUE(Parse("Version=3 NumofLink=2 NumofDWORD=1 data DWORD{\"a\"=1}"));
  ASSERT_TRUE(Parse("NumofString=1"));
  EXPECT_EQ(Table().version, -1);
  EXPECT_EQ(Table().link_count, 0);
  EXPECT_EQ(Table().numof_dword, 0);
  EXPECT_TRUE(Table().pairs.empty());
}

TEST_F(ParseTest, TableKeepsWhatStatementsBeforeTheErrorSet) {
  EXPECT_FALSE(Parse("Version=4 NumofLink=2 NumofDWORD=1 DWORD{0,1 1,2,3} Version=5"));
  EXPECT_EQ(Table().version, 4);
  EXPECT_EQ(Link(0), (Values{1}));
  EXPECT_EQ(Link(1), (Values{2}));  // stored before the count error
}

struct ErrorCase {
  const char* text;
  const char* message;
};

// Every message of the parser, each raised by at least one text.
const ErrorCase kErrorCases[] = {
    {"Version=1\n.", "XXI解析エラー(2)\nトークン解析エラーです"},
    {"\n\n\"a\"", "XXI解析エラー(3)\nトークン解析エラーです"},
    {"\x83\x6F", "XXI解析エラー(1)\nトークン解析エラーです"},
    {"Version=1\nversion=1", "table.txt (2)\n【 version 】解析不能なキーワードです"},
    {"}", "table.txt (1)\n【 } 】解析不能なキーワードです"},
    {"\n12", "table.txt (2)\n【 12 】解析不能なキーワードです"},
    {"-1", "table.txt (1)\n【 - 】解析不能なキーワードです"},
    {"Version 1", "XXI解析エラー(1)\n【 Version 】の後に【 = 】がありません"},
    {"Version\n\n", "XXI解析エラー(3)\n【 Version 】の後に【 = 】がありません"},
    {"Version =\n", "XXI解析エラー(2)\n【 Version = 】の後に数値がありません"},
    {"Version = x", "XXI解析エラー(1)\n【 Version = 】の後に数値がありません"},
    {"data {", "XXI解析エラー(1)\n【 data 】の後に【 DWORD 】がありません"},
    {"data dword", "XXI解析エラー(1)\n【 data 】の後に【 DWORD 】がありません"},
    {"data DWORD\n\"a\"=1", "XXI解析エラー(2)\n【 data DWORD 】の後に【 { 】がありません"},
    {"data DWORD{\"a\"=1,\"b\"=2}",
     "XXI解析エラー(1)\n【 data DWORD 】のキーが文字列ではありません"},
    {"data DWORD{\n\"a\"=1\n", "XXI解析エラー(3)\n【 data DWORD 】のキーが文字列ではありません"},
    {"data DWORD{a=1}", "XXI解析エラー(1)\n【 data DWORD 】のキーが文字列ではありません"},
    {"data DWORD{\"a\" 1}", "XXI解析エラー(1)\n【 data DWORD 】キーの後に【 = 】がありません"},
    {"data DWORD{\"a\"=\n}",
     "XXI解析エラー(2)\n【 data DWORD { ... キー = 】の後に数値がありません"},
    {"NumofLink 3", "XXI解析エラー(1)\n【 NumofLink 】の後に【 = 】がありません"},
    {"NumofLink = ,", "XXI解析エラー(1)\n【 NumofLink = 】の後に数値がありません"},
    {"NumofDWORD\n:", "XXI解析エラー(2)\n【 NumofDWORD 】の後に【 = 】がありません"},
    {"NumofDWORD=-", "XXI解析エラー(1)\n【 NumofDWORD = 】の後に数値がありません"},
    {"NumofString", "XXI解析エラー(1)\n【 NumofString 】の後に【 = 】がありません"},
    {"NumofString=\n\nx", "XXI解析エラー(3)\n【 NumofString = 】の後に数値がありません"},
    {"DefaultDWORD 0", "XXI解析エラー(1)\n【 DefaultDWORD 】の後に【 [ 】がありません"},
    {"DefaultDWORD[]", "XXI解析エラー(1)\n【 DefaultDWORD[ 】の後に数値がありません"},
    {"DefaultDWORD[0 =", "XXI解析エラー(1)\n【 DefaultDWORD[nNum 】の後に【 ] 】がありません"},
    {"NumofDWORD=1 DefaultDWORD[0] 5",
     "XXI解析エラー(1)\n【 DefaultDWORD[nNum] 】の後に【 = 】がありません"},
    {"NumofDWORD=1 DefaultDWORD[0]=\n}",
     "XXI解析エラー(2)\n【 DefaultDWORD[nNum] = 】の後に数値がありません"},
    {"DWORD [", "XXI解析エラー(1)\n【 DWORD 】の後に【 { 】がありません"},
    {"DWORD{[x", "XXI解析エラー(1)\n【 DWORD { ... [ 】の後に数値がありません"},
    {"DWORD{[1 2]", "XXI解析エラー(1)\n【 DWORD { ... [nNum1 】の後に【 - 】がありません"},
    {"DWORD{[1-]", "XXI解析エラー(1)\n【 DWORD { ... [nNum1- 】の後に数値がありません"},
    {"DWORD{[1-2,", "XXI解析エラー(1)\n【 DWORD { ... [nNum1-nNum2 】の後に【 ] 】がありません"},
    {"NumofLink=4 DWORD{[1-4]}", "XXI解析エラー(1)\n[1 - 4]の範囲がNumofLinkを超えました"},
    {"NumofLink=4 DWORD{\n[1--2]}", "XXI解析エラー(2)\n[1 - -2]の範囲がNumofLinkを超えました"},
    {"NumofLink=4 DWORD{[-1-0]}", "XXI解析エラー(1)\n[-1 - 0]の範囲がNumofLinkを超えました"},
    {"DWORD{[0-0]}", "XXI解析エラー(1)\n[0 - 0]の範囲がNumofLinkを超えました"},
    {"DWORD{ . }", "XXI解析エラー(1)\n【 DWORD { ... 】の後に数値がありません"},
    {"DWORD{\n0", "XXI解析エラー(2)\n[0 - 0]の範囲がNumofLinkを超えました"},
    {"NumofLink=1 DWORD{\n\n", "XXI解析エラー(3)\n【 DWORD { ... 】の後に数値がありません"},
    {"NumofLink=1 NumofDWORD=1 DWORD{0, }",
     "XXI解析エラー(1)\n【 DWORD { ..., 】の後に数値がありません"},
    {"NumofLink=1 NumofDWORD=1 DWORD{0,1,\n2}",
     "XXI解析エラー(2)\nデータの個数がNumofDWORDを超えました"},
    {"NumofLink=1 DWORD{0,1}", "XXI解析エラー(1)\nデータの個数がNumofDWORDを超えました"},
    {"NumofLink=4 NumofDWORD=1 DWORD{[3-1],9,9}",
     "XXI解析エラー(1)\nデータの個数がNumofDWORDを超えました"},

    // The cases the table leaves open. A single row's index outside the
    // links gives the range message with the index as both numbers.
    {"NumofLink=2 DWORD{\n2,1}", "XXI解析エラー(2)\n[2 - 2]の範囲がNumofLinkを超えました"},
    {"NumofLink=2 DWORD{-1}", "XXI解析エラー(1)\n[-1 - -1]の範囲がNumofLinkを超えました"},
    // A DefaultDWORD index outside the values.
    {"NumofLink=2 NumofDWORD=3 DefaultDWORD[3]=1",
     "XXI解析エラー(1)\n【 DefaultDWORD[3] 】の番号がNumofDWORDを超えました"},
    {"NumofLink=2 NumofDWORD=3 DefaultDWORD[-1]=1",
     "XXI解析エラー(1)\n【 DefaultDWORD[-1] 】の番号がNumofDWORDを超えました"},
    {"NumofLink=2 DefaultDWORD\n[0]=1",
     "XXI解析エラー(2)\n【 DefaultDWORD[0] 】の番号がNumofDWORDを超えました"},
    // Numbers outside 32 bits.
    {"Version = 2147483648", "XXI解析エラー(1)\n数値が32ビットの範囲を超えています"},
    {"NumofLink=1 NumofDWORD=1 DWORD{\n0,-2147483649}",
     "XXI解析エラー(2)\n数値が32ビットの範囲を超えています"},
    {"DWORD{[99999999999-1]}", "XXI解析エラー(1)\n数値が32ビットの範囲を超えています"},
    // Keys not closed or too long.
    {"data DWORD{\n\"abc\n}\n", "XXI解析エラー(2)\n【 data DWORD 】のキーが閉じられていません"},
    // Tables too large for a .wai file.
    {"NumofLink=67108865\nNumofDWORD=1", "XXI解析エラー(2)\nテーブルのサイズが256MBを超えました"},
    {"NumofDWORD=2147483647 NumofString=2147483647 NumofLink=2147483647",
     "XXI解析エラー(1)\nテーブルのサイズが256MBを超えました"},
    {"NumofLink=268435457 NumofString=1", "XXI解析エラー(1)\nテーブルのサイズが256MBを超えました"},
};

TEST_F(ParseTest, EveryErrorHasItsMessageAndLine) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(Parse(c.text));
    EXPECT_STREQ(GetLastMessage(), c.message);
  }
}

TEST_F(ParseTest, LinkDataUpToTheLimitIsAcceptedAndBeyondItRefused) {
  compiler_.SetLinkByteLimit(uint64_t{1} << 20);
  ASSERT_TRUE(Parse("NumofLink=262144 NumofDWORD=1")) << GetLastMessage();
  ASSERT_TRUE(Parse("NumofLink=1024 NumofDWORD=255 NumofString=4")) << GetLastMessage();
  EXPECT_FALSE(Parse("NumofLink=262145 NumofDWORD=1"));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(1)\nテーブルのサイズが1MBを超えました");
  EXPECT_FALSE(Parse("NumofLink=1024 NumofDWORD=255 NumofString=5"));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(1)\nテーブルのサイズが1MBを超えました");
  // A refused count leaves the table as it was.
  EXPECT_EQ(Table().numof_string, 0);
  EXPECT_EQ(Table().string_count, 0);
  EXPECT_EQ(Table().value_count, 255);
}

TEST_F(ParseTest, WholeTableWritesAreBoundedPerParse) {
  // A short text must not repeat whole-table statements without end: a
  // parse may write as many values as the size limit has bytes.
  compiler_.SetLinkByteLimit(uint64_t{1} << 20);
  const std::string sized = "NumofLink=262144 NumofDWORD=1\nDWORD{\n";
  const std::string three = "[0-262143],1\n[0-262143],2\n[0-262143],3\n";
  ASSERT_TRUE(Parse(sized + three + "}")) << GetLastMessage();  // exactly the budget
  EXPECT_EQ(Table().Value(262143, 0), 3);
  EXPECT_FALSE(Parse(sized + three + "[5-5],4\n}"));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(6)\nテーブルへの書き込みが多すぎます");
  EXPECT_FALSE(
      Parse("NumofLink=262144 NumofDWORD=1 NumofDWORD=1 NumofDWORD=1 NumofDWORD=1\n"
            "NumofDWORD=1"));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(2)\nテーブルへの書き込みが多すぎます");
}

TEST_F(ParseTest, OverlongTokensAndKeysAreReportedAsSuch) {
  EXPECT_FALSE(Parse("Version=1\n" + std::string(1024, 'V')));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(2)\nトークンが1023バイトを超えています");
  EXPECT_FALSE(Parse("Version=\n" + std::string(1024, '0') + "1"));
  EXPECT_STREQ(GetLastMessage(), "XXI解析エラー(2)\nトークンが1023バイトを超えています");
  EXPECT_FALSE(Parse("data DWORD{\"" + std::string(1024, 'k') + "\"=1}"));
  EXPECT_STREQ(GetLastMessage(),
               "XXI解析エラー(1)\n【 data DWORD 】のキーが1023バイトを超えています");
  // At the limit the token is whole (the message naming it is cut).
  EXPECT_FALSE(Parse(std::string(1023, 'V')));
  const std::string full =
      "table.txt (1)\n【 " + std::string(1023, 'V') + " 】解析不能なキーワードです";
  EXPECT_EQ(std::string(GetLastMessage()), full.substr(0, 1023));
  // A number of 1023 digits is still a number.
  ASSERT_TRUE(Parse("Version=" + std::string(1022, '0') + "7")) << GetLastMessage();
  EXPECT_EQ(Table().version, 7);
}

TEST_F(ParseTest, LongMessagesAreCutToWholeCharactersWithin1023Bytes) {
  // The keyword message names the path and the token: together over 1023
  // bytes. The path here is made of double-byte characters.
  std::string path;
  for (int i = 0; i < 300; ++i) path += "\x83\x6F";
  path += "x";
  for (int i = 0; i < 300; ++i) path += "\x83\x6F";
  EXPECT_FALSE(Parse(std::string(1000, 'K'), path.c_str()));
  std::string message = GetLastMessage();
  EXPECT_EQ(message.size(), 1023u);
  EXPECT_EQ(message.substr(0, 601), path.substr(0, 601));
  // An odd cut would split a character: the lead byte is dropped with it.
  EXPECT_FALSE(Parse(std::string(1000, 'K'), path.substr(1).c_str()));
  message = GetLastMessage();
  EXPECT_EQ(message.size(), 1022u);
}

TEST_F(ParseTest, ErrorsFarDownALongTextReportTheirOwnLine) {
  // 3000 rows over 6000 lines, each with look-aheads that are put back
  // across comments and blank lines; the bad row is the last.
  std::string text = "NumofLink = 3001\r\nNumofDWORD = 3\r\nDefaultDWORD[0] = -1\r\nDWORD{\r\n";
  int line = 5;
  for (int i = 0; i < 3000; ++i) {
    text += "\t" + std::to_string(i) + ", 1,\r\n 0 // row\r\n";
    line += 2;
  }
  // line is now the first line after the rows.
  EXPECT_EQ(line, 6005);
  ASSERT_FALSE(Parse(text + "\r\n\t[10 - 20], 1, 2,\r\n\r\n 3, 4\r\n}"));
  EXPECT_EQ(std::string(GetLastMessage()), "XXI解析エラー(" + std::to_string(line + 3) +
                                               ")\nデータの個数がNumofDWORDを超えました");
  EXPECT_EQ(Table().Value(2999, 0), 1);
  EXPECT_EQ(Table().Value(20, 2), 3);

  // A missing number at the very end reports the last line, the one after
  // the final line feed.
  ASSERT_FALSE(Parse(text + "\r\n\t[10 - 20], 1,\r\n"));
  EXPECT_EQ(std::string(GetLastMessage()), "XXI解析エラー(" + std::to_string(line + 2) +
                                               ")\n【 DWORD { ..., 】の後に数値がありません");
}

}  // namespace
