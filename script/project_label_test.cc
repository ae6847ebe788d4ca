#include "script/project_label.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectLabelTest, FolderNameAndScript) {
  struct Case {
    const char* path;
    const char* label;
  } cases[] = {
      {"C:\\data\\Dir.hed", "data\\Dir.hed"},
      {"C:\\work\\\x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67\x82\x60\\Dir.hed",
       "\x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67\x82\x60\\Dir.hed"},  // プロジェクトＡ
      {"/home/a/proj/Dir.hed", "proj/Dir.hed"},
      {"C:\\Dir.hed", "C:\\Dir.hed"},  // at the root: the whole path
      {"/Dir.hed", "/Dir.hed"},
      {"Dir.hed", "Dir.hed"},
      {"", ""},
      // 表 is 0x95 0x5C: its second byte is no separator.
      {"C:\\a\\\x95\x5C\\Other.hed", "\x95\x5C\\Other.hed"},
      {"C:\\a\\\x95\x5C"
       "b\\Dir.hed",
       "\x95\x5C"
       "b\\Dir.hed"},
      {"C:\\x\\\x95\x5C\\\x95\x5C", "\x95\x5C\\\x95\x5C"},
      // Doubled separators count once; a UNC share's folder is named too.
      {"C:\\a\\\\b\\\\Dir.hed", "b\\\\Dir.hed"},
      {"\\\\server\\share\\p\\Dir.hed", "p\\Dir.hed"},
      {"\\\\server\\Dir.hed", "server\\Dir.hed"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ProjectLabelOf(c.path).GetText(), c.label) << c.path;
  }
}

}  // namespace
