/*
 * Runs the script reader on small files in a temporary folder and compares both its result and the
 * text it writes to standard error. Failures are checked by message and by the line and column
 * shown beneath it, so changing a wording, a position rule or the order of the checks breaks a
 * case here. Successful loads are checked through the getters.
 */
#include "script/link_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

using test_support::Detail;
using test_support::Notice;

// Keeps the result together with what was shown, so that a load that fails unexpectedly can print
// why.
struct Loaded {
  bool ok;
  std::string shown;
};

Loaded LoadText(CLinkScript& script, const std::string& text) {
  test_support::TempFolder dir;
  dir.Write("Dir.hed", text);
  testing::internal::CaptureStderr();
  bool ok = script.Load((dir.path() + "Dir.hed").c_str());
  return {ok, testing::internal::GetCapturedStderr()};
}

// Script text -> the check's message, then the line that says where in the
// file it stands and what was found there.
TEST(CLinkScriptTest, RejectsWithTheFirstFailedCheckAndSaysWhere) {
  // A row appended to it starts in column 28: with "a" and then "x" in quotes, the drive fills 28
  // to 30, a space 31, and the wrong token is reported at 32.
  const std::string head = "\"#SonBinder\" \"SOUNDWA.QPK\" ";  // 27 characters
  const struct {
    std::string text;
    std::string message;
    std::string where;  // after "[path]"
  } cases[] = {
      {"\"#sonbinder\"", "#SonBinderがありません", "1行目1文字目: 文字列\"#sonbinder\""},
      {"1 \"x\"\r\n", "#SonBinderがありません", "2行目1文字目: ファイルの終わり"},
      {"\"#SonBinder\"", "リンク名が書かれていません", "1行目13文字目: ファイルの終わり"},
      {"\"#SonBinder\" 5", "リンク名が書かれていません", "1行目14文字目: 数字5"},
      {"\"#SonBinder\" \"A.QPK\"", "リンク名が不正です", "1行目14文字目: 文字列\"A.QPK\""},
      {"\"#SonBinder\" \"SOUNDXA.QPK\"", "リンク名が不正です",
       "1行目14文字目: 文字列\"SOUNDXA.QPK\""},
      {head + "1", "ドライブ名がありません", "1行目28文字目: 数字1"},
      {head + "\"a\" \"x\"", "カテゴリーがありません", "1行目32文字目: 文字列\"x\""},
      {head + "\"a\" 1 2", "ソースフォルダ名がありません", "1行目34文字目: 数字2"},
      {head + "\"a\" 1 \"se\\\"", "ogg,wavの指定がありません", "1行目39文字目: ファイルの終わり"},
      {head + "\"a\" 1 \"se\\\" \"mp3\" 40 0", "ogg,wavの指定がありません",
       "1行目40文字目: 文字列\"mp3\""},
      {head + "\"a\" 1 \"se\\\" 1 40 0", "ogg,wavの指定がありません", "1行目40文字目: 数字1"},
      {head + "\"a\" 1 \"se\\\" \"ogg\" \"x\" 0", "ogg圧縮ratioがありません",
       "1行目46文字目: 文字列\"x\""},
      {head + "\"a\" 1 \"se\\\" \"ogg\" 40", "リンク番号offsetがありません",
       "1行目48文字目: ファイルの終わり"},
      // Rows on their own lines; a double-byte character is one character.
      {"\"#SonBinder\"\r\n\"SOUNDWA.QPK\"\r\n"
       "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"
       "\"\x95\x5C\x95\x5C\", 1, \"se\\\", 7, 40, 0\r\n",
       "ogg,wavの指定がありません", "4行目17文字目: 数字7"},
      // A long text is cut short, between characters.
      {"\"#SonBinder\" \"" + std::string(47, 'x') + "\x95\x5C" + "yyy\"", "リンク名が不正です",
       "1行目14文字目: 文字列\"" + std::string(47, 'x') + "...\""},
  };
  for (const auto& c : cases) {
    test_support::TempFolder dir;
    dir.Write("Dir.hed", c.text);
    const std::string path = dir.path() + "Dir.hed";
    CLinkScript script;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.Load(path.c_str())) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Notice(c.message) + Detail("[" + path + "]" + c.where))
        << c.text;
  }
}

// The token reader's failures: its messages, the script's, then the place
// of each failure with what the reader found there.
TEST(CLinkScriptTest, TokenReaderFailuresSayWhere) {
  // These inputs make the reading itself fail, so Parse never runs: the expected text ends with
  // the reader's faults and has no message about "#SonBinder" or the link name.
  const struct {
    std::string text;
    std::vector<std::string> messages;  // after the token reader's: "[path]" + each
  } cases[] = {
      {"#SonBinder\r\n", {"1行目1文字目: 引用符の外の文字「#」(0x23)"}},
      {"\"#SonBinder\"\n\"seWA.QPK\"\n", {"1行目13文字目: 改行がLFだけです"}},
      {"\"#SonBinder\"\r\n\"a,b\"\r\n",
       {"2行目3文字目: 文字列の中に「,」があります", "2行目4文字目: 引用符の外の文字「b」(0x62)"}},
      {"\"#SonBinder\" \x07", {"1行目14文字目: 予期しないバイト0x07"}},
  };
  for (const auto& c : cases) {
    test_support::TempFolder dir;
    dir.Write("Dir.hed", c.text);
    const std::string path = dir.path() + "Dir.hed";
    CLinkScript script;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.Load(path.c_str()));
    const std::string shown = testing::internal::GetCapturedStderr();
    std::string expected = Notice("[" + path + "]の解析に失敗しました");
    for (const std::string& line : c.messages) expected += Detail("[" + path + "]" + line);
    // The token reader's own messages come first.
    ASSERT_GE(shown.size(), expected.size()) << c.text;
    // Only the tail is compared byte for byte; what the reader prints itself comes before it. The
    // size check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(shown.substr(shown.size() - expected.size()), expected) << c.text;
    EXPECT_NE(shown.find(Notice("解析不能な文字が出現しました")), std::string::npos) << c.text;
  }
}

// A string that does not close ends no reading: the script's checks still
// run, after the place of the string.
TEST(CLinkScriptTest, UnclosedStringSaysWhereAndTheChecksGoOn) {
  test_support::TempFolder dir;
  // The line ends inside the second string, whose token then holds an empty text. That is shorter
  // than six bytes, so the link name is refused, and both place lines give column 14, where the
  // string opens.
  dir.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\r\n");
  const std::string path = dir.path() + "Dir.hed";
  CLinkScript script;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(script.Load(path.c_str()));
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      Notice("文字列変換に失敗しました。文字列の途中に改行があります。") +
          Detail("[" + path + "]1行目14文字目: 文字列を閉じる「\"」がないまま行が終わっています") +
          Notice("リンク名が不正です") + Detail("[" + path + "]1行目14文字目: 文字列\"\""));
}

TEST(CLinkScriptTest, TokenReaderFailureNamesTheFile) {
  test_support::TempFolder dir;
  dir.Write("Dir.hed", "#SonBinder\r\n");
  CLinkScript script;
  std::string path = dir.path() + "Dir.hed";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(script.Load(path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("解析不能な文字が出現しました") + Notice("[" + path + "]の解析に失敗しました") +
                Detail("[" + path + "]1行目1文字目: 引用符の外の文字「#」(0x23)"));
}

TEST(CLinkScriptTest, EmptyOrMissingScriptIsNotFoundThenHasNoMagic) {
  test_support::TempFolder dir;
  dir.Write("empty.hed", "");
  for (const char* name : {"empty.hed", "missing.hed"}) {
    CLinkScript script;
    std::string path = dir.path() + name;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.Load(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Notice("[" + path + "]ファイルが見つかりません。") +
                  Notice("#SonBinderがありません") +
                  Detail("[" + path + "]1行目1文字目: ファイルの終わり"));
  }
}

// The input uses several freedoms at once: tokens before "#SonBinder" are passed over, the kind
// letter and the storage words may be in either case, and the second row is broken across two
// lines.
TEST(CLinkScriptTest, ReadsLinkNameKindAndRows) {
  CLinkScript script;
  Loaded loaded = LoadText(script,
                           "7 \"x\" \"#SonBinder\" \"soundba.qpk\"\r\n"
                           "\"a\", 1, \"se\\\", \"OGG\", 40, 0\r\n"
                           "\"C:\", 3,\r\n \"\x95\x5C\\\", \"wav\", 0, 1000\r\n"
                           "\"\", 0, \"x\\\", \"Wav\", 0, 0\r\n");
  ASSERT_TRUE(loaded.ok) << loaded.shown;
  EXPECT_EQ(loaded.shown, "");
  EXPECT_STREQ(script.GetLinkName().GetText(), "soundBA.QPK");
  EXPECT_EQ(script.GetLinkKind(), kLinkKindB);
  ASSERT_EQ(script.GetCount(), 3);
  const CCategoryEntry* first = script.GetEntry(0);
  EXPECT_EQ(first->drive_index, 0);
  EXPECT_EQ(first->category, 1);
  EXPECT_STREQ(first->source_folder.GetText(), "se\\");
  EXPECT_TRUE(first->ogg);
  EXPECT_EQ(first->ratio, 40);
  EXPECT_EQ(first->link_offset, 0);
  const CCategoryEntry* second = script.GetEntry(1);
  EXPECT_EQ(second->drive_index, 2);
  EXPECT_STREQ(second->source_folder.GetText(), "\x95\x5C\\");
  EXPECT_FALSE(second->ogg);
  EXPECT_EQ(second->link_offset, 1000);
  // The empty drive text gives 0 - 97; the row is still kept, as Parse does not check the range.
  EXPECT_EQ(script.GetEntry(2)->drive_index, -97);
  EXPECT_EQ(script.GetEntry(3), nullptr);
  EXPECT_EQ(script.GetEntry(-1), nullptr);
}

// Six bytes, as in "WA.QPK", is the shortest name Parse takes. No row need follow: the loop over
// rows ends at once and the script is valid with a count of 0.
TEST(CLinkScriptTest, ShortestValidNamesAndNoRows) {
  for (const char* name : {"WA.QPK", "SOUNDWA.QPK"}) {
    CLinkScript script;
    Loaded loaded = LoadText(script, std::string("\"#SonBinder\" \"") + name + "\"");
    EXPECT_TRUE(loaded.ok) << name;
    EXPECT_EQ(script.GetLinkKind(), kLinkKindW);
    EXPECT_EQ(script.GetCount(), 0);
  }
}

}  // namespace
