// The watch mode as a whole: the program left running with --watch while the
// test saves files as editors do. Every wait is for a line of the program's
// with a limit of many seconds, never for a time on the clock: a loaded
// machine makes a run late, not wrong. (Ctrl+C is in watch_run_posix_test.cc.)
#include "tests/e2e/watch_run_support.h"

namespace {

using e2e::WatchProject;

TEST(WatchRunTest, ARenameOverSaveIsOneRunAndTheVolumesEqualARunFromScratch) {
  WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  project.SaveByRename("se/se001.wav", 2);
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  EXPECT_FALSE(project.WaitForRuns(3, e2e::kSettleMilliseconds)) << project.Out();
  EXPECT_EQ(project.Separators(), 1u) << project.Out();
  // The same sources copied with their times, run once from scratch.
  test_support::TempFolder fresh;
  project.CopySourcesTo(fresh);
  test_support::ProgramRun scratch = test_support::RunProgram({"Dir.hed"}, fresh.path());
  ASSERT_EQ(scratch.exit_code, 0) << scratch.err;
  for (const char* name : {"seWA.qpk", "seWB.qpk", "seWA.wai"}) {
    EXPECT_EQ(project.dir().Read(name), fresh.Read(name)) << name;
  }
}

TEST(WatchRunTest, ABurstOfTenSavesIsOneRun) {
  WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  for (uint32_t i = 0; i < 10; ++i) {
    project.SaveInPlace("se/se002.wav", 10 + i);
    platform::SleepMilliseconds(20);
  }
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  EXPECT_FALSE(project.WaitForRuns(3, e2e::kSettleMilliseconds)) << project.Out();
  EXPECT_EQ(project.Separators(), 1u);
}

TEST(WatchRunTest, OutputsAndUnrelatedFilesStartNoRunARemovedFileAndAnEditedScriptDo) {
  WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  project.dir().Write("notes.txt", "n");
  project.dir().Write("se/notes.txt", "n");
  project.dir().Write("seWA.qpk.abcd1234.tmp", "t");
  project.dir().Write("se/ogg/timetable.dat.abcd1234.tmp", "t");
  ASSERT_TRUE(test_support::RemovePlainFile(project.dir().Path("seWA.qpk.abcd1234.tmp")));
  ASSERT_TRUE(
      test_support::RemovePlainFile(project.dir().Path("se/ogg/timetable.dat.abcd1234.tmp")));
  EXPECT_FALSE(project.WaitForRuns(2, e2e::kSettleMilliseconds)) << project.Out();
  ASSERT_TRUE(test_support::RemovePlainFile(project.dir().Path("sys/sys002.wav")));
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  project.dir().Write("Dir.hed", e2e::kScript + std::string("\r\n"));
  ASSERT_TRUE(project.WaitForRuns(3)) << project.Err();
  EXPECT_FALSE(project.WaitForRuns(4, e2e::kSettleMilliseconds)) << project.Out();
  EXPECT_EQ(project.Separators(), 2u);
  EXPECT_EQ(project.Count(project.Out(), e2e::LinkEndLine()), 3u) << project.Out();
}

TEST(WatchRunTest, AFailedRunKeepsWatchingAndTheMendedProjectRuns) {
  WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  project.dir().Write("Dir.hed", "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"mp3\"");
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  const size_t ends = project.Count(project.Out(), e2e::LinkEndLine());
  EXPECT_EQ(ends, 1u);
  // The failure and where in the script, as a run without --watch tells it.
  EXPECT_NE(project.Err().find("[Dir.hed]3"), std::string::npos) << project.Err();
  project.dir().Write("Dir.hed", e2e::kScript);
  ASSERT_TRUE(project.WaitForRuns(3)) << project.Err();
  EXPECT_EQ(project.Count(project.Out(), e2e::LinkEndLine()), 2u) << project.Out();
}

TEST(WatchRunTest, ACheckWatchChecksAgainOnEveryChange) {
  WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "--check", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  project.dir().Write("se/se009.wav", "RIFF");
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  EXPECT_NE(project.Err().find("se009.wav"), std::string::npos) << project.Err();
  EXPECT_NE(project.Err().find("-------- "), std::string::npos) << project.Err();
  // A check writes nothing.
  EXPECT_FALSE(test_support::Exists(project.dir().Path("seWA.qpk")));
}

}  // namespace
