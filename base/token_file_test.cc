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
};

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
  const std::string long_string(4093, 'a');
  const std::string too_long(4094, 'b');
  const std::string digits1023(1023, '1');
  const Case cases[] = {
      {"quoted magic", "\"#SonBinder\"\r\n", true, {"s:#SonBinder"}, ""},
      {"unquoted word", "#SonBinder\r\n", false, {}, "解析不能な文字が出現しました"},
      {"commas and blanks", "1,2 ,, 3\r\n", true, {"i:1", "i:2", "i:3"}, ""},
      {"LF-only line end", "1\n2", false, {"i:1"}, "解析不能な文字が出現しました"},
      {"CR swallows the next byte", "1\rX2", true, {"i:1", "i:2"}, ""},
      {"full-width space",
       "1\x81\x40 \t\x81\x40"
       "2",
       true,
       {"i:1", "i:2"},
       ""},
      {"full-width space inside",
       "\"a\x81\x40"
       "b\"",
       true,
       {"s:a\x81\x40"
        "b"},
       ""},
      {"space inside", "\"a b\"", true, {"s:a b"}, ""},
      {"comma inside",
       "\"a,b\"",
       false,
       {"s:"},
       "文字列変換に失敗しました。文字列の途中に,があります。|解析不能な文字が出現しました"},
      {"line end inside",
       "\"ab\r\n3",
       true,
       {"s:", "i:3"},
       "文字列変換に失敗しました。文字列の途中に改行があります。"},
      {"unclosed", "\"abc", true, {"s:"}, "文字列変換に失敗しました。\"がありません。"},
      {"trail bytes 0x22 and 0x2C", "\"\x83\x22\x83\x2C\"", true, {"s:\x83\x22\x83\x2C"}, ""},
      // The string ends at the lone lead byte, which no token may then begin.
      {"lead byte at the very end",
       "\"ab\x83",
       false,
       {"s:"},
       "文字列変換に失敗しました。\"がありません。|解析不能な文字が出現しました"},
      {"lead byte outside a string", "\x83\x41", false, {}, "解析不能な文字が出現しました"},
      {"4093-byte string", "\"" + long_string + "\"", true, {"s:" + long_string}, ""},
      // Reading goes on at the byte that did not fit: here the closing quote,
      // which opens a string that never closes.
      {"4094-byte string",
       "\"" + too_long + "\"",
       true,
       {"s:", "s:"},
       "文字列変換に失敗しました|文字列変換に失敗しました。\"がありません。"},
      {"wrapping numbers", "4294967296 2147483648 007", true, {"i:0", "i:-2147483648", "i:7"}, ""},
      {"1023 digits",
       digits1023,
       true,
       {"i:" + std::to_string(static_cast<int32_t>([&] {
          uint32_t v = 0;
          for (int i = 0; i < 1023; ++i) v = v * 10 + 1;
          return v;
        }()))},
       ""},
      {"1024 digits",
       std::string(1023, '0') + "5",
       true,
       {"i:0", "i:5"},
       "数字変換に失敗しました。(CTokenFile::GetInt())"},
      {"Ctrl-Z ends the text", "1\x1A#garbage\x83", true, {"i:1"}, ""},
      {"no separator needed", "12\"ab\"", true, {"i:12", "s:ab"}, ""},
      {"half-width katakana outside", "\xB1", false, {}, "解析不能な文字が出現しました"},
      {"half-width katakana inside", "\"\xB1\"", true, {"s:\xB1"}, ""},
  };
  for (const Case& c : cases) {
    CTokenFile file;
    testing::internal::CaptureStderr();
    bool result = file.AnalyseText(reinterpret_cast<const unsigned char*>(c.text.data()),
                                   static_cast<int32_t>(c.text.size()));
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(Tokens(file), c.tokens) << c.name;
    EXPECT_EQ(shown, Messages(c.messages)) << c.name;
  }
}

TEST(CTokenFileTest, MissingAndEmptyFilesReadAsNoTokens) {
  test_support::TempFolder dir;
  dir.Write("empty.hed", "");
  for (const char* name : {"empty.hed", "missing.hed"}) {
    CTokenFile file;
    std::string path = dir.path() + name;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(file.Analisys(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Notice("[" + path + "]ファイルが見つかりません。"));
    EXPECT_EQ(file.GetCount(), 0);
    EXPECT_EQ(file.GetToken(-1), nullptr);
    EXPECT_EQ(file.GetToken(0), nullptr);
  }
}

TEST(CTokenTest, SetRejectsUnknownType) {
  CToken token;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(token.Set(4, 0, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("nType(4)の値が不正"));
  EXPECT_TRUE(token.Set(CToken::kEmpty, 0, nullptr));
  EXPECT_EQ(token.GetIntValue(), nullptr);
  EXPECT_EQ(token.GetStringValue(), nullptr);
}

}  // namespace
