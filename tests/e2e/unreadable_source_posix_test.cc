// Entries named *.wav that no open for reading takes: a dangling link, a
// FIFO, a device, a link loop. A run and a check name each one with the
// unreadable-file message of its row and fail; nothing is put in place, and
// nothing waits on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using test_support::Notice;
using test_support::RunProgram;
using test_support::TempFolder;

std::string Tone(uint32_t seed) {
  using namespace wave_builder;
  return PcmWave(kStereo16, Synthesize(kStereo16, 2205, 220 + 30 * seed, 0.3, seed));
}

TEST(UnreadableSourceTest, AnEntryThatCannotBeOpenedFailsTheRunAndTheCheck) {
  struct Case {
    const char* what;
    const char* entry;  // system path in the project
    int (*make)(const std::string& path);
    const char* shown;  // the path as the message names it (CP932)
  } cases[] = {
      {"dangling link in an ogg row", "se/se002.wav",
       [](const std::string& path) { return symlink("gone.wav", path.c_str()); },
       "se\\se002.wav"},
      {"FIFO in an ogg row", "se/se002.wav",
       [](const std::string& path) { return mkfifo(path.c_str(), 0666); }, "se\\se002.wav"},
      {"link to a device in a wav row", "sys/sys002.wav",
       [](const std::string& path) { return symlink("/dev/null", path.c_str()); },
       "sys\\sys002.wav"},
      {"link loop in a wav row", "sys/sys002.wav",
       [](const std::string& path) { return symlink("sys002.wav", path.c_str()); },
       "sys\\sys002.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("sys")));
    dir.Write("se/se001.wav", Tone(1));
    dir.Write("se/se003.wav", Tone(3));
    dir.Write("sys/sys001.wav", Tone(7));
    dir.Write("Dir.hed",
              "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
              "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
    ASSERT_EQ(c.make(dir.Path(c.entry)), 0);
    const std::string message = std::string("[") + c.shown + "] ファイルが開けません";

    test_support::ProgramRun check = RunProgram({"--check", dir.path() + "Dir.hed"});
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.err, platform::Cp932ToUtf8ForDisplay(message) + "\n");

    test_support::ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, Notice(message));
    // Neither volume nor table was put in place.
    for (const char* output : {"seWA.qpk", "seWB.qpk", "seWA.wai"}) {
      EXPECT_FALSE(test_support::Exists(dir.Path(output))) << output;
    }
  }
}

}  // namespace
