/*
 * Checks the numbering by creating real files in temporary folders. Extract keeps one `taken` set
 * over its whole list of names, and writes each stored name into its file as content, so that a
 * test can tell which entry went where.
 */
#include "inspect/extract_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "testing/test_support.h"

namespace {

// Creates a file for each of `names` (CP932) in `dir` as extract does, and
// answers the bare names handed out, in CP932.
std::vector<std::string> Extract(const test_support::TempFolder& dir,
                                 const std::vector<std::string>& names) {
  // The path goes in front of the names unchanged, so it has to end in a separator for the files
  // to land in the folder.
  std::string prefix;
  EXPECT_TRUE(platform::SystemTextToCp932(dir.path(), &prefix));
  std::set<std::string> taken;
  std::vector<std::string> given;
  for (const std::string& name : names) {
    std::string path;
    platform::FileHandle file = platform::kInvalidFile;
    EXPECT_TRUE(CreateExtractedFile(prefix, name, &taken, &path, &file)) << name;
    EXPECT_TRUE(platform::WriteFile(file, name.data(), static_cast<uint32_t>(name.size())));
    platform::CloseFile(file);
    given.push_back(path.substr(prefix.size()));
  }
  return given;
}

// ASCII letter case is ignored when counting but kept in the name, so "A.wav" is the second and
// the next "a.wav" the third. The dot of ".hidden" begins no extension, so its number goes at the
// end.
TEST(ExtractNamesTest, RepeatedNamesAreNumberedAlikeOnEverySystem) {
  test_support::TempFolder dir;
  const std::vector<std::string> given =
      Extract(dir, {"a.wav", "A.wav", "a.wav", ".hidden", ".hidden", "表.wav", "表.wav", "x"});
  EXPECT_EQ(given, (std::vector<std::string>{"a.wav", "A (2).wav", "a (3).wav", ".hidden",
                                             ".hidden (2)", "表.wav", "表 (2).wav", "x"}));
}

// What the folder holds already is never opened: the entry takes the next
// number.
TEST(ExtractNamesTest, WhatTheFolderHoldsIsNeverReplaced) {
  test_support::TempFolder dir;
  dir.Write("b.wav", "from before");
  dir.Write("b (2).wav", "from before too");
  // A folder occupies a name just as a file does.
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("c.wav")));
  // The second "b.wav" finds 1 and 2 in the folder and 3 in `taken`, so it gets 4.
  EXPECT_EQ(Extract(dir, {"b.wav", "c.wav", "b.wav"}),
            (std::vector<std::string>{"b (3).wav", "c (2).wav", "b (4).wav"}));
  EXPECT_EQ(dir.Read("b.wav"), "from before");
  EXPECT_EQ(dir.Read("b (2).wav"), "from before too");
  EXPECT_EQ(dir.Read("b (3).wav"), "b.wav");
}

TEST(ExtractNamesTest, AFolderThatCannotHoldFilesIsAFailureNotANumber) {
  test_support::TempFolder dir;
  std::string prefix;
  // The folder "none" is not created, so the failure has a cause other than a taken name.
  ASSERT_TRUE(platform::SystemTextToCp932(dir.Path("none/"), &prefix));
  std::set<std::string> taken;
  std::string path;
  platform::FileHandle file = platform::kInvalidFile;
  EXPECT_FALSE(CreateExtractedFile(prefix, "a.wav", &taken, &path, &file));
  EXPECT_EQ(path, prefix + "a.wav");
  EXPECT_EQ(file, platform::kInvalidFile);
  EXPECT_TRUE(taken.empty());
}

}  // namespace
