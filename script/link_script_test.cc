#include "script/link_script.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

using test_support::Notice;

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

TEST(CLinkScriptTest, RejectsWithTheFirstFailedCheck) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"\"#sonbinder\"", "#SonBinderがありません"},
      {"\"#SonBinder\"", "リンク名が書かれていません"},
      {"\"#SonBinder\" 5", "リンク名が書かれていません"},
      {"\"#SonBinder\" \"A.QPK\"", "リンク名が不正です"},
      {"\"#SonBinder\" \"SOUNDXA.QPK\"", "リンク名が不正です"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" 1", "ドライブ名がありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" \"x\"", "カテゴリーがありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 2", "ソースフォルダ名がありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 \"se\\\"", "ogg,wavの指定がありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 \"se\\\" \"mp3\" 40 0", "ogg,wavの指定がありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 \"se\\\" 1 40 0", "ogg,wavの指定がありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 \"se\\\" \"ogg\" \"x\" 0",
       "ogg圧縮ratioがありません"},
      {"\"#SonBinder\" \"SOUNDWA.QPK\" \"a\" 1 \"se\\\" \"ogg\" 40",
       "リンク番号offsetがありません"},
  };
  for (const auto& c : cases) {
    CLinkScript script;
    Loaded loaded = LoadText(script, c.text);
    EXPECT_FALSE(loaded.ok) << c.text;
    EXPECT_EQ(loaded.shown, Notice(c.message)) << c.text;
  }
}

TEST(CLinkScriptTest, TokenReaderFailureNamesTheFile) {
  test_support::TempFolder dir;
  dir.Write("Dir.hed", "#SonBinder\r\n");
  CLinkScript script;
  std::string path = dir.path() + "Dir.hed";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(script.Load(path.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("解析不能な文字が出現しました") + Notice("[" + path + "]の解析に失敗しました"));
}

TEST(CLinkScriptTest, EmptyOrMissingScriptIsNotFoundThenHasNoMagic) {
  test_support::TempFolder dir;
  dir.Write("empty.hed", "");
  for (const char* name : {"empty.hed", "missing.hed"}) {
    CLinkScript script;
    std::string path = dir.path() + name;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script.Load(path.c_str()));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        Notice("[" + path + "]ファイルが見つかりません。") + Notice("#SonBinderがありません"));
  }
}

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
  EXPECT_EQ(script.GetEntry(2)->drive_index, -97);
  EXPECT_EQ(script.GetEntry(3), nullptr);
  EXPECT_EQ(script.GetEntry(-1), nullptr);
}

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
