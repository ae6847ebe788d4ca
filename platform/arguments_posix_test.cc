#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arguments.h"

namespace {

using platform::ArgumentsResult;

// argv as main gets it on POSIX: UTF-8 bytes after the program's name.
TEST(ArgumentsTest, JoinsUtf8ArgumentsAndConvertsThemOnce) {
  struct Case {
    std::vector<std::string> arguments;
    ArgumentsResult result;
    std::string cp932;
    std::string shown;
  };
  const Case cases[] = {
      {{}, ArgumentsResult::kNone, "", ""},
      {{""}, ArgumentsResult::kNone, "", ""},
      {{"w/Dir.hed"}, ArgumentsResult::kText, "w/Dir.hed", ""},
      {{"my", "w/Dir.hed"}, ArgumentsResult::kText, "my w/Dir.hed", ""},
      {{"\xE9\x9F\xB3/Dir.hed"}, ArgumentsResult::kText, "\x89\xB9/Dir.hed", ""},  // 音
      {{"bad\xFF"}, ArgumentsResult::kUnconvertible, "", "bad\\xFF"},
      // A backslash would be read as a separator: not the same path again.
      {{"a\\b"}, ArgumentsResult::kUnconvertible, "", "a\\b"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("sonbinder")};
    for (const std::string& a : c.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string cp932;
    std::string shown;
    SCOPED_TRACE(c.cp932 + c.shown);
    EXPECT_EQ(
        platform::ReadArguments(static_cast<int>(argv.size() - 1), argv.data(), &cp932, &shown),
        c.result);
    if (c.result == ArgumentsResult::kText) {
      EXPECT_EQ(cp932, c.cp932);
    }
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(ArgumentsTest, ArgumentListKeepsEachArgumentAsItIs) {
  char program[] = "sonbinder-inspect";
  char list[] = "list";
  char empty[] = "";
  char path[] = "\xE9\x9F\xB3 a/x.qpk";
  char* argv[] = {program, list, empty, path, nullptr};
  EXPECT_EQ(platform::ReadArgumentList(4, argv),
            (std::vector<std::string>{"list", "", "\xE9\x9F\xB3 a/x.qpk"}));
  EXPECT_TRUE(platform::ReadArgumentList(1, argv).empty());
  EXPECT_TRUE(platform::ReadArgumentList(0, argv).empty());
}

}  // namespace

namespace {

// Each argv entry is one argument, blanks and all; its rest is the entries
// from it on joined by single spaces, as the script path is read.
TEST(ArgumentsTest, CommandArgumentsKeepEachArgvEntryWhole) {
  char program[] = "sonbinder";
  char option[] = "--cache";
  char folder[] = "/mnt/sound cache";
  char path[] = "my \xE9\x9F\xB3/Dir.hed";  // 音
  char* argv[] = {program, option, folder, path, nullptr};
  std::vector<platform::CommandArgument> arguments;
  std::string shown;
  ASSERT_EQ(platform::ReadCommandArguments(4, argv, &arguments, &shown),
            platform::ArgumentsResult::kText);
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_EQ(arguments[0].word, "--cache");
  EXPECT_EQ(arguments[0].rest, "--cache /mnt/sound cache my \x89\xB9/Dir.hed");
  EXPECT_EQ(arguments[1].word, "/mnt/sound cache");
  EXPECT_EQ(arguments[2].word, "my \x89\xB9/Dir.hed");
  EXPECT_EQ(arguments[2].rest, "my \x89\xB9/Dir.hed");
  char bad[] = "bad\xFF";
  char* unconvertible[] = {program, option, bad, nullptr};
  EXPECT_EQ(platform::ReadCommandArguments(3, unconvertible, &arguments, &shown),
            platform::ArgumentsResult::kUnconvertible);
  EXPECT_EQ(shown, "--cache bad\\xFF");
}

}  // namespace
