#include "ui/script_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

// A folder stands for its Dir.hed, with one separator between them; a file
// or a missing path stays as it is. (The test folders' names are ASCII, so
// their system paths are their CP932 paths.)
TEST(ScriptChoiceTest, AFolderStandsForItsDirHed) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("proj")));
  dir.Write("proj/Dir.hed", "\"#SonBinder\"\r\n");
  struct Case {
    std::string path;
    bool folder;
    std::string expected;
  };
  const Case cases[] = {
      {dir.Path("proj"), true, dir.Path("proj") + "\\Dir.hed"},
      {dir.Path("proj\\"), true, dir.Path("proj\\") + "Dir.hed"},
      {dir.Path("proj/Dir.hed"), false, dir.Path("proj/Dir.hed")},
      {dir.Path("none"), false, dir.Path("none")},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(UseFolderScript(&path), c.folder) << c.path;
    EXPECT_EQ(path, c.expected);
  }
}

// The terminal display (the display of the tests on POSIX) takes the path
// as it is and offers no dialog.
TEST(ScriptChoiceTest, TerminalProgramsTakeThePathAsGiven) {
  test_support::TempFolder dir;
  std::string folder = dir.path();
  EXPECT_TRUE(ChooseScriptPath(&folder));
  EXPECT_EQ(folder, dir.path());
  std::string empty;
  EXPECT_FALSE(ChooseScriptPath(&empty));
}

}  // namespace
