// Whole runs under faults that any system can arrange: a timetable or a
// lock file whose name a folder holds. The program reports, ends with exit
// code 1, and writes nothing it should not. (The faults that need POSIX are
// in fault_run_posix_test.cc.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/path_limit.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::Notice;

// A project with an "ogg" row (se\) and a "wav" row (sys\).
class FolderFaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteProject(""); }

  // The project in the folder `at` (ending in '/') of the test's folder.
  void WriteProject(const std::string& at) {
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path(at + "se")));
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path(at + "sys")));
    for (uint32_t i = 1; i <= 3; ++i) {
      dir_.Write(at + "se/se00" + std::to_string(i) + ".wav",
                 PcmWave(kStereo16, Synthesize(kStereo16, 4410, 220 + 30 * i, 0.3, i)));
    }
    dir_.Write(at + "sys/sys001.wav", PcmWave(kStereo16, Synthesize(kStereo16, 4410, 430, 0.3, 7)));
    dir_.Write(at + "Dir.hed",
               "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
               "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
  }

  test_support::TempFolder dir_;
};

// A timetable that cannot be written is told, and the run ends with exit
// code 1 as soon as that is found (at the first file it encoded): what it
// encodes could not be kept for the next run.
TEST_F(FolderFaultRunTest, ATimetableThatCannotBeSavedEndsTheRunWithExitCode1) {
  ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se/ogg")));
  ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se/ogg/timetable.dat")));
  test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir_.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice("[se\\ogg\\timetable.dat]セーブに失敗しました。"
                            "この実行で圧縮したファイルは次回また圧縮されます"));
  EXPECT_EQ(run.out, platform::Cp932ToUtf8ForDisplay("*** se\\実行開始 ***") + "\n");
  EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"se001.ogg", "timetable.dat"}));
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Dir.hed", "se", "sonBinder.lock", "sys"}));
}

// A lock that cannot be taken (here a folder holds its name) stops the run
// before it reads or writes anything of the project.
TEST_F(FolderFaultRunTest, ALockThatCannotBeTakenStopsTheRun) {
  ASSERT_TRUE(test_support::CreateFolder(dir_.Path("sonBinder.lock")));
  test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir_.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, Notice("[sonBinder.lock]ロックファイルを作成できません"));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir_.Names("se"), (std::vector<std::string>{"se001.wav", "se002.wav", "se003.wav"}));
}

// A standing output marked read-only (as Perforce leaves a file that is not
// checked out, or chmod u-w) is never replaced: the run names it, says it
// is read-only and ends with exit code 1 before it touches any file it
// would replace, and no backup or temporary stays. Made writable again, the
// next run replaces it.
TEST_F(FolderFaultRunTest, AReadOnlyOutputIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* file;    // the output marked read-only
    const char* shown;   // its name in the message
    const char* result;  // what the message says stays as it was
  };
  const Case cases[] = {
      {"seWA.qpk", "seWA.qpk", "以前のボリュームとテーブルはそのままです"},
      {"seWB.qpk", "seWB.qpk", "以前のボリュームとテーブルはそのままです"},
      {"seWA.wai", "seWA.wai", "以前のボリュームとテーブルはそのままです"},
      {"se/ogg/se002.ogg", "se\\ogg\\se002.ogg", ""},
      {"se/ogg/timetable.dat", "se\\ogg\\timetable.dat", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test_support::ClearFolder(dir_.path());
    SetUp();
    test_support::ProgramRun first = test_support::RunProgram({"Dir.hed"}, dir_.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // Every output would be new: a changed source to encode again and a
    // further file in the "wav" row, which changes every volume and the
    // table.
    dir_.Write("se/se002.wav", PcmWave(kStereo16, Synthesize(kStereo16, 4410, 640, 0.3, 9)));
    dir_.Write("sys/sys002.wav", PcmWave(kStereo16, Synthesize(kStereo16, 4410, 520, 0.3, 8)));
    ASSERT_TRUE(test_support::SetReadOnly(dir_.Path(c.file), true));
    const std::vector<std::string> names = dir_.Names();
    const std::vector<std::string> ogg_names = dir_.Names("se/ogg");
    std::vector<std::string> bytes;
    for (const char* set_file : {"seWA.qpk", "seWB.qpk", "seWA.wai"}) {
      bytes.push_back(dir_.Read(set_file));
    }
    const std::string refused = dir_.Read(c.file);

    test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir_.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              Notice(std::string("[") + c.shown +
                     "]を置き換えられません。読み取り専用に設定されています。" + c.result));
    EXPECT_TRUE(dir_.Read(c.file) == refused);
    size_t i = 0;
    for (const char* set_file : {"seWA.qpk", "seWB.qpk", "seWA.wai"}) {
      EXPECT_TRUE(dir_.Read(set_file) == bytes[i++]) << set_file << " changed";
    }
    EXPECT_EQ(dir_.Names(), names);  // no backup, temporary or journal
    const bool in_ogg_folder = std::string(c.file).rfind("se/ogg/", 0) == 0;
    if (in_ogg_folder) {
      EXPECT_EQ(dir_.Names("se/ogg"), ogg_names);
    }

    ASSERT_TRUE(test_support::SetReadOnly(dir_.Path(c.file), false));
    test_support::ProgramRun after = test_support::RunProgram({"Dir.hed"}, dir_.path());
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_TRUE(dir_.Read(c.file) != refused) << "not replaced once writable";
    EXPECT_EQ(dir_.Names(), names);
  }
}

// A WAV file whose name the system holds, but not its Ogg file's temporary
// name (13 characters longer): the run says that that path is too long,
// beside the messages of the failed encode, and ends with exit code 1;
// nothing of that file stays.
TEST_F(FolderFaultRunTest, AnOggFileWhoseNameIsTooLongIsToldSo) {
  const std::string stem(246, 'n');
  dir_.Write("se/" + stem + ".wav", PcmWave(kStereo16, Synthesize(kStereo16, 4410, 330, 0.3, 5)));
  test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir_.path());
  EXPECT_EQ(run.exit_code, 1);
  const std::string unit = platform::SystemPathLimits().in_bytes ? "バイト" : "文字";
  EXPECT_EQ(
      run.err,
      Notice("[se\\ogg\\" + stem + ".ogg]のパスが長すぎます（ファイル名またはフォルダ名が" +
             std::to_string(250 + 13) + unit + "、上限255" + unit + "）。名前を短くしてください") +
          Notice("[se\\" + stem + ".wav]ogg圧縮に失敗しました"));
  EXPECT_EQ(dir_.Names("se/ogg"), (std::vector<std::string>{"timetable.dat"}));
}

// A script whose folder cannot be the current one for a name too long: the
// message of the failed move says so on a line of its own.
TEST_F(FolderFaultRunTest, AScriptFolderWithANameTooLongIsToldSo) {
  const std::string folder(300, 'd');
  test_support::ProgramRun run = test_support::RunProgram({folder + "/Dir.hed"}, dir_.path());
  EXPECT_EQ(run.exit_code, 2);
  const std::string unit = platform::SystemPathLimits().in_bytes ? "バイト" : "文字";
  EXPECT_EQ(run.err, Notice("カレントディレクトリの移動に失敗しました\n[" + folder +
                            "/]のパスが長すぎます（ファイル名またはフォルダ名が300" + unit +
                            "、上限255" + unit + "）。名前を短くしてください"));
  EXPECT_EQ(run.out, "");
}

// A project folder deeper than MAX_PATH (260 characters): every file of the
// run is read and written there (Windows: under the manifest's
// longPathAware and the machine's LongPathsEnabled, or under Wine, which
// takes long paths always), and a second run finds everything current.
TEST_F(FolderFaultRunTest, AProjectFolderDeeperThan260CharactersRuns) {
  std::string deep;
  for (char c = 'a'; deep.size() < 300; ++c) {
    deep += std::string(60, c) + "/";
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path(deep)));
  }
  WriteProject(deep);
  ASSERT_GT(dir_.Path(deep).size(), 300u);
  // Started from a shallow folder, as a user does (a new process is not
  // given a current folder past MAX_PATH): the program makes the script's
  // folder the current one itself.
  const std::string script = deep + "Dir.hed";
  test_support::ProgramRun run = test_support::RunProgram({script}, dir_.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir_.Names(deep), (std::vector<std::string>{"Dir.hed", "se", "seWA.qpk", "seWA.wai",
                                                        "seWB.qpk", "sonBinder.lock", "sys"}));
  EXPECT_EQ(dir_.Names(deep + "se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "se003.ogg", "timetable.dat"}));
  const std::string volume = dir_.Read(deep + "seWA.qpk");
  test_support::ProgramRun again = test_support::RunProgram({script}, dir_.path());
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(dir_.Read(deep + "seWA.qpk") == volume);
}

}  // namespace
