// The inspector as a Windows user calls it: paths with backslashes, relative
// (.\soundWA.qpk) and absolute, as the command prompt and Explorer hand them
// over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using test_support::ProgramRun;
using test_support::TempFolder;
using test_support::WithBackslashes;

ProgramRun Inspect(const std::vector<std::string>& args, const std::string& cwd) {
  return test_support::RunProgram(args, cwd, test_support::BinFolder() + "sonbinder-inspect.exe");
}

// The first run packs two waves into soundWA.qpk and leaves a timetable under se; the cases then
// read those results through the inspector.
TEST(InspectProgramWin32Test, BackslashPathsNameTheVolumesAndTimetables) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "proj"));
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "proj/se"));
  const std::string wave = wave_builder::PcmWave(
      wave_builder::kMono8, wave_builder::Synthesize(wave_builder::kMono8, 2205, 440, 0.1));
  dir.Write("proj/se/se001.wav", wave);
  dir.Write("proj/se/se002.wav", wave);
  // The backslash in "se\" is a path separator, not an escape, so the string ends at the next
  // quote. The row's two waves account for the "2 entries" and "2 current" below.
  dir.Write("proj/Dir.hed",
            "\"#SonBinder\"\r\n\"soundWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n");
  // The cases read what this run writes, so a failed build must end the test here.
  ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir.path() + "proj");
  ASSERT_EQ(run.exit_code, 0) << run.err;

  struct Case {
    std::vector<std::string> args;
    // Appended to the temporary folder's path; "" runs the inspector in that folder itself, which
    // is why those relative paths begin with proj.
    std::string cwd;
    std::string wanted;  // in the standard output
  };
  const Case cases[] = {
      {{"list", ".\\soundWA.qpk"}, "proj", "1 volumes, 2 entries"},
      {{"list", "proj\\soundWA.qpk"}, "", "1 volumes, 2 entries"},
      {{"list", WithBackslashes(dir.path() + "proj/soundWA.qpk")}, "", "1 volumes, 2 entries"},
      {{"verify", "--script", "proj\\Dir.hed", "proj\\soundWA.qpk"}, "", "identical"},
      {{"timetable", "se\\ogg"}, "proj", "2 current, 0 stale"},
  };
  for (const Case& c : cases) {
    ProgramRun inspected = Inspect(c.args, dir.path() + c.cwd);
    EXPECT_EQ(inspected.exit_code, 0) << c.args.back() << ": " << inspected.err;
    EXPECT_NE(inspected.out.find(c.wanted), std::string::npos)
        << c.args.back() << ": " << inspected.out;
    // Checked apart from the exit code, which says nothing about the text on standard error.
    EXPECT_EQ(inspected.err.find("no Shift_JIS form"), std::string::npos) << inspected.err;
  }
}

TEST(InspectProgramWin32Test, SlashQuestionMarkIsHelp) {
  TempFolder dir;
  ProgramRun slash = Inspect({"/?"}, dir.path());
  EXPECT_EQ(slash.exit_code, 0) << slash.err;
  EXPECT_EQ(slash.out, Inspect({"--help"}, dir.path()).out);
  // Two empty outputs would also compare equal, so the text must begin with the usage line: find
  // gives 0 for a match at the very start.
  EXPECT_EQ(slash.out.find("usage: sonbinder-inspect"), 0u) << slash.out;
}

}  // namespace
