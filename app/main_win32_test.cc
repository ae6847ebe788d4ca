// The program as a Windows user starts it, through its entry (app/main.cc):
// a path with backslashes, as Explorer and the command prompt hand it over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/test_support.h"

namespace {

using test_support::Notice;
using test_support::RunProgram;
using test_support::TempFolder;
using test_support::WithBackslashes;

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

// cmd hands a program the blank before a redirection, a pipe or "&&" as
// part of its command line: `"w1\Dir.hed" > log.txt` arrives as
// `"w1\Dir.hed" `, and `/? > help.txt` as `/? `. The path is the script all
// the same, and /? help, as a build script writes them.
TEST(ProgramWin32Test, QuotedPathBeforeARedirectionAPipeOrAndThroughCmd) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "w1"));
  dir.Write("w1/Dir.hed", "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n");
  const std::string program = "\"" + WithBackslashes(test_support::ProgramPath()) + "\"";
  dir.Write("run.bat", "@echo off\r\n" + program + " \"w1\\Dir.hed\" > log.txt\r\n" +
                           "if errorlevel 1 echo failed> failed.txt\r\n" + program +
                           " \"w1\\Dir.hed\" | more > pipe.txt\r\n" + program +
                           " \"w1\\Dir.hed\" && echo ok> and.txt\r\n" + program +
                           " /? > help.txt\r\n");
  wchar_t shell[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"ComSpec", shell, MAX_PATH), 0u);
  const std::wstring wide(shell);
  test_support::ProgramRun run =
      RunProgram({"/c", "run.bat"}, dir.path(), std::string(wide.begin(), wide.end()));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read("log.txt"),
            "*** \xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xAF\xE7\xB5\x82\xE4\xBA\x86 ***\n");
  EXPECT_EQ(dir.Read("failed.txt"), "") << "the first run failed";
  EXPECT_NE(dir.Read("pipe.txt").find("*** "), std::string::npos) << dir.Read("pipe.txt");
  EXPECT_EQ(dir.Read("and.txt").substr(0, 2), "ok");
  EXPECT_EQ(dir.Read("help.txt").find("usage: sonbinder"), 0u) << dir.Read("help.txt");
  EXPECT_EQ(dir.Read("w1/seWA.wai").size(), 39u);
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
