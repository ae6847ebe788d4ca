// The program as a user starts it, through its entry (app/main.cc): options,
// the script path and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using test_support::Detail;
using test_support::Notice;
using test_support::RunProgram;
using test_support::TempFolder;

// What a run shows for the script `"#SonBinder" "NAME"` of a bad link name:
// the message, then where in the script `file` the name stands.
std::string BadLinkName(const std::string& name, const std::string& file = "Dir.hed") {
  return Notice("リンク名が不正です") +
         Detail("[" + file + "]1行目14文字目: 文字列\"" + name + "\"");
}

TEST(ProgramTest, OptionsAndEmptyCommandLine) {
  const std::string usage = "usage: sonbinder [options] path/to/Dir.hed\n";
  for (const char* help : {"--help", "-h"}) {
    test_support::ProgramRun run = RunProgram({help});
    EXPECT_EQ(run.exit_code, 0) << help;
    EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
    for (const char* option : {"--check", "--verbose", "--quiet", "-V, --version"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << help << " lacks " << option;
    }
  }
  for (const char* version : {"--version", "-V"}) {
    test_support::ProgramRun run = RunProgram({version});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind("sonbinder ", 0), 0u) << version;
  }
  test_support::ProgramRun empty = RunProgram({});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, usage);
  EXPECT_EQ(empty.out, "");
  test_support::ProgramRun only_options = RunProgram({"--quiet", "--"});
  EXPECT_EQ(only_options.exit_code, 2);
  EXPECT_EQ(only_options.err, usage);
}

// Options are whole leading arguments; the path is never read as options
// halfway, and what looks like an option after it is part of it.
TEST(ProgramTest, OptionsOnlyBeforeThePath) {
  TempFolder dir;
  dir.Write("Dir.hed", "\"#SonBinder\" \"SOUNDXA.QPK\"\r\n");
  dir.Write("-x.hed", "\"#SonBinder\" \"SOUNDXA.QPK\"\r\n");
  const std::string bad_name = BadLinkName("SOUNDXA.QPK");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {{"--chek", "Dir.hed"}, 2, "sonbinder: unknown option: --chek\n"},
      {{"--check=1", "Dir.hed"}, 2, "sonbinder: unknown option: --check=1\n"},
      {{"-x.hed"}, 2, "sonbinder: unknown option: -x.hed\n"},
      {{"--", "-x.hed"}, 1, BadLinkName("SOUNDXA.QPK", "-x.hed")},
      {{"--quiet", "--", "Dir.hed"}, 1, bad_name},
      // After the path: part of it ("Dir.hed --help" names no file).
      {{"Dir.hed", "--help"},
       1,
       Notice("[Dir.hed --help]ファイルが見つかりません。") + Notice("#SonBinderがありません") +
           Detail("[Dir.hed --help]1行目1文字目: ファイルの終わり")},
      {{"--quiet", "--verbose", "Dir.hed"}, 1, bad_name + "sonBinder: summary\n"},
  };
  for (const Case& c : cases) {
    test_support::ProgramRun run = RunProgram(c.args, dir.path());
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(run.exit_code, c.exit_code) << joined;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << joined << "\n" << run.err;
    if (c.exit_code == 2) {
      EXPECT_NE(run.err.find("usage: sonbinder"), std::string::npos) << joined;
    }
  }
}

TEST(ProgramTest, JobsOptionBeforeThePath) {
  EXPECT_NE(RunProgram({"--help"}).out.find("--jobs N"), std::string::npos);
  const std::string usage = "usage: sonbinder [options] path/to/Dir.hed\n";
  test_support::ProgramRun zero = RunProgram({"--jobs", "0", "Dir.hed"});
  EXPECT_EQ(zero.exit_code, 2);
  EXPECT_EQ(zero.err, "sonbinder: option --jobs: bad value 0\n" + usage);
  EXPECT_EQ(zero.out, "");
  test_support::ProgramRun missing = RunProgram({"--jobs"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "sonbinder: option --jobs needs a value\n" + usage);
  // The option alone names no script.
  test_support::ProgramRun alone = RunProgram({"--jobs", "4"});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_EQ(alone.err, usage);

  // What follows the option is the path, spaces and all; the option
  // anywhere else is part of the path.
  TempFolder dir;
  std::string folder = dir.path() + "my \xE8\xA1\xA8";
  ASSERT_TRUE(test_support::CreateFolder(folder));
  dir.Write("my \xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"A.QPK\"\r\n");
  for (const char* jobs : {"1", "256"}) {
    test_support::ProgramRun run =
        RunProgram({"--jobs", jobs, dir.path() + "my", "\xE8\xA1\xA8/Dir.hed"});
    EXPECT_EQ(run.exit_code, 1) << jobs;
    EXPECT_EQ(run.err, BadLinkName("A.QPK")) << jobs;
  }
  // The script "my --jobs 2" in the temporary folder: no such file.
  test_support::ProgramRun later = RunProgram({dir.path() + "my", "--jobs", "2"});
  EXPECT_EQ(later.exit_code, 1);
  EXPECT_EQ(later.err.find("[sonBinder] [my --jobs 2]"), 0u) << later.err;
}

TEST(ProgramTest, PathErrorsCannotStart) {
  TempFolder dir;
  test_support::ProgramRun trailing = RunProgram({dir.path()});
  EXPECT_EQ(trailing.exit_code, 2);
  EXPECT_EQ(trailing.err, Notice("引数の中にDir.hedが指定されていません") +
                              Detail("[" + dir.path() + "]の後にファイル名がありません"));
  // The message names no folder: the line after it does, and why.
  test_support::ProgramRun no_folder = RunProgram({dir.path() + "none/Dir.hed"});
  EXPECT_EQ(no_folder.exit_code, 2);
  EXPECT_EQ(no_folder.err, Notice("カレントディレクトリの移動に失敗しました") +
                               Detail("[" + dir.path() + "none/]というフォルダはありません"));
  dir.Write("file", "x");
  test_support::ProgramRun file = RunProgram({dir.path() + "file/Dir.hed"});
  EXPECT_EQ(file.exit_code, 2);
  EXPECT_EQ(file.err, Notice("カレントディレクトリの移動に失敗しました") +
                          Detail("[" + dir.path() + "file/]はフォルダではなくファイルです"));
}

TEST(ProgramTest, ScriptErrorStopsTheRunWithExitCode1) {
  TempFolder dir;
  dir.Write("Dir.hed", "\"#SonBinder\" \"SOUNDXA.QPK\"\r\n");
  // Arguments are joined by single spaces into one path; a path in a folder
  // whose name holds a space and a Japanese name works.
  test_support::ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, BadLinkName("SOUNDXA.QPK"));
  // The script is found relative to the script folder, not the caller's.
  test_support::ProgramRun relative = RunProgram({"Dir.hed"}, dir.path());
  EXPECT_EQ(relative.exit_code, 1);
  EXPECT_EQ(relative.err, BadLinkName("SOUNDXA.QPK"));
}

TEST(ProgramTest, JoinedArgumentsNameAFolderWithSpacesAndJapanese) {
  TempFolder dir;
  std::string folder = dir.path() + "my \xE8\xA1\xA8";  // "my 表" in UTF-8
  ASSERT_TRUE(test_support::CreateFolder(folder));
  dir.Write("my \xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"A.QPK\"\r\n");
  test_support::ProgramRun run = RunProgram({dir.path() + "my", "\xE8\xA1\xA8/Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, BadLinkName("A.QPK"));
}

TEST(ProgramTest, QuotedPathAndPathsWithoutCp932Form) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "my \xE8\xA1\xA8"));  // "my 表"
  dir.Write("my \xE8\xA1\xA8/Dir.hed", "\"#SonBinder\" \"A.QPK\"\r\n");
  // The quotes around the path are removed, as a Windows shell leaves them.
  test_support::ProgramRun quoted = RunProgram({"\"" + dir.path() + "my \xE8\xA1\xA8/Dir.hed\""});
  EXPECT_EQ(quoted.exit_code, 1);
  EXPECT_EQ(quoted.err, BadLinkName("A.QPK"));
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
