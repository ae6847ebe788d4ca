// A run interrupted (SIGINT, as Ctrl-C sends it) in the middle of a long
// "ogg" category. The signal is sent once the first result line has
// appeared on standard output, so it always lands while dozens of files are
// still waiting: the test does not depend on how fast the machine is.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/expected_output.h"
#include "tests/e2e/run_and_interrupt_posix.h"

namespace {

using namespace wave_builder;

constexpr int kFiles = 40;

std::string Name(int i) {
  char text[32];
  std::snprintf(text, sizeof(text), "long%03d.wav", i);
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(InterruptedRunTest, StopsBetweenFilesAndKeepsTheTimetableOfWhatWasEncoded) {
  test_support::TempFolder dir;
  const std::string root = dir.path();
  ASSERT_EQ(mkdir((root + "long").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "other").c_str(), 0777), 0);
  Format f{1, 2, 44100, 16};
  for (int i = 1; i <= kFiles; ++i) {
    dir.Write("long/" + Name(i), PcmWave(f, Synthesize(f, 22050, 200 + 10 * i, 0.3, i)));
  }
  dir.Write("other/other1.wav", PcmWave(f, Synthesize(f, 2205, 440, 0.1)));
  dir.Write("Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"long\\\", \"ogg\", 40, 0\r\n"
            "\"b\", 2, \"other\\\", \"wav\", 0, 1000\r\n");

  // One file at a time, so that the interrupt lands while dozens of files
  // wait on any machine; jobs_equivalence_posix_test closes runs on many
  // threads. The signal goes once the first result line is out.
  test_support::ProgramRun run = e2e::RunAndInterrupt(root, {"--jobs", "1", "Dir.hed"}, 2);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, test_support::Notice("実行を中断しました"));
  std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], platform::Cp932ToUtf8ForDisplay("*** long\\実行開始 ***"));
  // Every line after the start line is a result line of the first
  // category, in order; the file in hand when the signal came was finished,
  // and the category stopped before its last file.
  const size_t done = lines.size() - 1;
  EXPECT_LT(done, static_cast<size_t>(kFiles));
  std::vector<e2e::EncodedFile> encoded;
  for (size_t k = 1; k <= done; ++k) {
    char expected[128];
    std::snprintf(expected, sizeof(expected), "00:[long%03zu.ogg(%05zu)] category(01) ", k, k);
    EXPECT_EQ(lines[k], expected);
    encoded.push_back({Name(static_cast<int>(k)), e2e::FileTime(root + "long/" + Name(k)), 40});
  }
  // The other category never ran, nothing was linked and no table written.
  EXPECT_EQ(run.out.find("other"), std::string::npos);
  for (const char* name : {"seWA.qpk", "seWB.qpk", "seWA.wai", "seWA.txt"}) {
    EXPECT_FALSE(Exists(root + name)) << name;
  }
  // The timetable records exactly the files encoded before the interrupt.
  std::string timetable = test_support::ReadWholeFile(root + "long/ogg/timetable.dat");
  ASSERT_GE(timetable.size(), 4u);
  EXPECT_TRUE(timetable.substr(4) == e2e::ExpectedTimetableRecords(encoded));
  std::vector<uint64_t> ogg_times;
  for (int i = 1; i <= kFiles; ++i) {
    std::string ogg = root + "long/ogg/" + Name(i).substr(0, 7) + ".ogg";
    EXPECT_EQ(Exists(ogg), static_cast<size_t>(i) <= done) << ogg;
    ogg_times.push_back(e2e::FileTime(ogg));
  }

  // The next run finishes the work and encodes only what was left.
  test_support::ProgramRun second = test_support::RunProgram({"Dir.hed"}, root);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(SplitLines(second.out).size(), static_cast<size_t>(kFiles) + 5);
  for (size_t k = 1; k <= done; ++k) {
    std::string ogg = root + "long/ogg/" + Name(static_cast<int>(k)).substr(0, 7) + ".ogg";
    EXPECT_EQ(e2e::FileTime(ogg), ogg_times[k - 1]) << ogg;
  }
  EXPECT_TRUE(Exists(root + "seWA.qpk") && Exists(root + "seWB.qpk") && Exists(root + "seWA.wai"));
  encoded.clear();
  for (int i = 1; i <= kFiles; ++i) {
    encoded.push_back({Name(i), e2e::FileTime(root + "long/" + Name(i)), 40});
  }
  timetable = test_support::ReadWholeFile(root + "long/ogg/timetable.dat");
  ASSERT_GE(timetable.size(), 4u);
  EXPECT_TRUE(timetable.substr(4) == e2e::ExpectedTimetableRecords(encoded));
}

}  // namespace
