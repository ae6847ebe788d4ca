#include "script/script_path.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

TEST(SplitScriptPathTest, TableOfPaths) {
  const struct {
    const char* text;
    const char* folder;
    const char* file;
  } cases[] = {
      {"C:\\data\\Dir.hed", "C:\\data\\", "Dir.hed"},
      {"\"C:\\data\\Dir.hed\"", "C:\\data\\", "Dir.hed"},
      // Blanks after the closing quote (cmd leaves one before "> log.txt")
      // are no part of the path.
      {"\"C:\\data\\Dir.hed\" ", "C:\\data\\", "Dir.hed"},
      {"\"C:\\data\\Dir.hed\" \t  ", "C:\\data\\", "Dir.hed"},
      {"\"my dir\\Dir.hed\"\t", "my dir\\", "Dir.hed"},
      {"\"\" ", "", ""},
      {"\" ", "", ""},
      // Unquoted, the text is the path as it came: the system's rules cut
      // the blanks of a Windows command line before it gets here.
      {"my dir/Dir.hed ", "my dir/", "Dir.hed "},
      {"Dir.hed", "", "Dir.hed"},
      {"\"\"", "", ""},
      {"\"", "", ""},
      {"C:\\\x95\x5C\\Dir.hed", "C:\\\x95\x5C\\", "Dir.hed"},
      {"C:\\data\\\x95\x5C", "C:\\data\\", "\x95\x5C"},
      {"/tmp/x/Dir.hed", "/tmp/x/", "Dir.hed"},
      {"my dir/Dir.hed", "my dir/", "Dir.hed"},
  };
  for (const auto& c : cases) {
    ScriptLocation location;
    EXPECT_EQ(SplitScriptPath(c.text, &location), CommandLineResult::kOk) << c.text;
    EXPECT_STREQ(location.folder.GetText(), c.folder) << c.text;
    EXPECT_STREQ(location.file_name.GetText(), c.file) << c.text;
  }
}

TEST(SplitScriptPathTest, EmptyAndTrailingSeparator) {
  ScriptLocation location;
  EXPECT_EQ(SplitScriptPath("", &location), CommandLineResult::kEmpty);
  testing::internal::CaptureStderr();
  EXPECT_EQ(SplitScriptPath("C:\\data\\", &location), CommandLineResult::kNoScriptName);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            test_support::Notice("引数の中にDir.hedが指定されていません") +
                test_support::Detail("[C:\\data\\]の後にファイル名がありません"));
}

}  // namespace
