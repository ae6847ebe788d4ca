// The program as a Windows user starts it: a path with backslashes, as
// Explorer and the command prompt hand it over.
#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

using test_support::Notice;
using test_support::RunProgram;
using test_support::TempFolder;

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(ProgramWin32Test, BackslashPathIntoAFolderNamed5CTrailByte) {
  // 表 is 95 5C in CP932: its second byte is no separator.
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "\xE8\xA1\xA8"));
  dir.Write("\xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n");
  test_support::ProgramRun run = RunProgram({WithBackslashes(dir.path() + "\xE8\xA1\xA8/Dir.hed")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read("\xE8\xA1\xA8/seWA.wai").size(), 39u);
}

TEST(ProgramWin32Test, PathEndingInABackslashNamesNoScript) {
  TempFolder dir;
  test_support::ProgramRun run = RunProgram({WithBackslashes(dir.path())});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, Notice("引数の中にDir.hedが指定されていません") +
                         test_support::Detail("[" + WithBackslashes(dir.path()) +
                                              "]の後にファイル名がありません"));
}

// A console program on Windows takes /? as help; the help sends the user to
// the README beside the program, not to a man page Windows does not have.
TEST(ProgramWin32Test, SlashQuestionMarkIsHelpWithoutAManPage) {
  test_support::ProgramRun slash = RunProgram({"/?"});
  test_support::ProgramRun dashes = RunProgram({"--help"});
  EXPECT_EQ(slash.exit_code, 0) << slash.err;
  EXPECT_EQ(slash.out, dashes.out);
  EXPECT_EQ(slash.out.find("usage: sonbinder"), 0u) << slash.out;
  EXPECT_EQ(slash.out.find("man "), std::string::npos) << slash.out;
  EXPECT_NE(slash.out.find("README.txt"), std::string::npos) << slash.out;
}

}  // namespace
