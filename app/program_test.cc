// The program as a user starts it: options, the script path and exit codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using test_support::Notice;
using test_support::RunProgram;
using test_support::TempFolder;

TEST(ProgramTest, OptionsAndEmptyCommandLine) {
  test_support::ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: sonbinder path/to/Dir.hed\n", 0), 0u) << help.out;
  test_support::ProgramRun version = RunProgram({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("sonbinder ", 0), 0u);
  test_support::ProgramRun empty = RunProgram({});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, "usage: sonbinder path/to/Dir.hed\n");
  EXPECT_EQ(empty.out, "");
}

TEST(ProgramTest, PathErrorsCannotStart) {
  TempFolder dir;
  test_support::ProgramRun trailing = RunProgram({dir.path()});
  EXPECT_EQ(trailing.exit_code, 2);
  EXPECT_EQ(trailing.err, Notice("引数の中にDir.hedが指定されていません"));
  test_support::ProgramRun no_folder = RunProgram({dir.path() + "none/Dir.hed"});
  EXPECT_EQ(no_folder.exit_code, 2);
  EXPECT_EQ(no_folder.err, Notice("カレントディレクトリの移動に失敗しました"));
}

TEST(ProgramTest, ScriptErrorStopsTheRunWithExitCode1) {
  TempFolder dir;
  dir.Write("Dir.hed", "\"#SonBinder\" \"SOUNDXA.QPK\"\r\n");
  // Arguments are joined by single spaces into one path; a path in a folder
  // whose name holds a space and a Japanese name works.
  test_support::ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice("リンク名が不正です"));
  // The script is found relative to the script folder, not the caller's.
  test_support::ProgramRun relative = RunProgram({"Dir.hed"}, dir.path());
  EXPECT_EQ(relative.exit_code, 1);
  EXPECT_EQ(relative.err, Notice("リンク名が不正です"));
}

TEST(ProgramTest, JoinedArgumentsNameAFolderWithSpacesAndJapanese) {
  TempFolder dir;
  std::string folder = dir.path() + "my \xE8\xA1\xA8";  // "my 表" in UTF-8
  ASSERT_TRUE(test_support::CreateFolder(folder));
  dir.Write("my \xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"A.QPK\"\r\n");
  test_support::ProgramRun run = RunProgram({dir.path() + "my", "\xE8\xA1\xA8/Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice("リンク名が不正です"));
}

TEST(ProgramTest, QuotedPathAndPathsWithoutCp932Form) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "my \xE8\xA1\xA8"));  // "my 表"
  dir.Write("my \xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"A.QPK\"\r\n");
  // The quotes around the path are removed, as a Windows shell leaves them.
  test_support::ProgramRun quoted = RunProgram({"\"" + dir.path() + "my \xE8\xA1\xA8/Dir.hed\""});
  EXPECT_EQ(quoted.exit_code, 1);
  EXPECT_EQ(quoted.err, Notice("リンク名が不正です"));
  // é has no CP932 form, and the yen sign only a look-alike (the byte of a
  // backslash): neither path can be named in the program's text.
  for (const char* name : {"\xC3\xA9t\xC3\xA9/Dir.hed",
                           "x\xC2\xA5"
                           "05/Dir.hed"}) {
    test_support::ProgramRun bad = RunProgram({name});
    EXPECT_EQ(bad.exit_code, 2) << name;
    EXPECT_EQ(bad.err,
              Notice("[" + platform::EscapeNonAscii(name) + "]パスをShift_JISに変換できません"))
        << name;
  }
}

TEST(ProgramTest, ComponentsAreLoadedOnlyFromBesideTheProgram) {
  // The program alone in a folder: the components in bin/, or in the
  // current folder, are not taken.
  TempFolder dir;
  const std::string program = test_support::ProgramFileName();
  const std::string tunepress = test_support::ComponentFileName("Tunepress");
  ASSERT_TRUE(test_support::CopyPlainFile(test_support::ProgramPath(), dir.path() + program));
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "run"));
  ASSERT_TRUE(test_support::CopyPlainFile(test_support::BinFolder() + tunepress,
                                          dir.path() + "run/" + tunepress));
  dir.Write("run/Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n");
  test_support::ProgramRun run =
      RunProgram({dir.path() + "run/Dir.hed"}, dir.path() + "run", dir.path() + program);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice("Tunepress.dllが見つかりません"));
}

TEST(ProgramTest, ScriptWithoutRowsWritesAnEmptyTableAndNoVolumes) {
  for (const char* kind : {"W", "B"}) {
    TempFolder dir;
    std::string name = std::string("se") + kind + "A.QPK";
    dir.Write("Dir.hed", "\"#SonBinder\" \"" + name + "\"\r\n");
    test_support::ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
    EXPECT_EQ(run.exit_code, 0) << kind << run.err;
    EXPECT_EQ(run.err, "") << kind;
    EXPECT_EQ(run.out, platform::Cp932ToUtf8ForDisplay("*** リンク終了 ***") + "\n") << kind;
    EXPECT_EQ(dir.Read(name), "") << kind;  // no volume
    if (std::string(kind) == "W") {
      EXPECT_EQ(dir.Read("seWA.wai").size(), 39u);
      EXPECT_EQ(dir.Read("seWA.txt"), "");
    } else {
      EXPECT_FALSE(dir.Read("seBA.bgi").empty());
    }
  }
}

TEST(ProgramTest, FailedLinkIsAnErrorNotAFinishedRun) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "se"));
  wave_builder::Format mono;
  mono.channels = 1;
  dir.Write("se/se001.wav", wave_builder::PcmWave(mono, std::string(200, '\0')));
  // A folder stands where the volume file must be created.
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "seWA.qpk"));
  dir.Write("Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n");
  test_support::ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(platform::Cp932ToUtf8ForDisplay("リンクに失敗しました")),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***")), std::string::npos);
  EXPECT_EQ(run.out.find(platform::Cp932ToUtf8ForDisplay("リンク終了")), std::string::npos)
      << run.out;
}

}  // namespace
