// Whole runs under the everyday Windows fault: another program (a game, a
// viewer) holds a file of the set open without sharing while the program
// runs. The run says which file and why, ends with exit code 1, and every
// file of the earlier set stands as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::Notice;

std::string Tone(uint32_t frames, uint32_t seed) {
  return PcmWave(kStereo16, Synthesize(kStereo16, frames, 220 + 30 * seed, 0.3, seed));
}

// Holds a file open, sharing nothing, as another program would.
class HeldFile {
 public:
  explicit HeldFile(const std::string& ascii_path)
      : handle_(::CreateFileA(ascii_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { Release(); }
  void Release() {
    if (ok()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(HeldFileRunTest, AVolumeOrTableHeldByAnotherProgramLeavesTheEarlierSetWhole) {
  const char* const kSetNames[] = {"seWA.qpk", "seWB.qpk", "seWA.wai"};
  for (const char* held : {"seWA.qpk", "seWB.qpk", "seWA.wai"}) {
    SCOPED_TRACE(held);
    test_support::TempFolder dir;
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("sys")));
    for (uint32_t i = 1; i <= 3; ++i)
      dir.Write("se/se00" + std::to_string(i) + ".wav", Tone(4410, i));
    dir.Write("sys/sys001.wav", Tone(4410, 7));
    dir.Write("Dir.hed",
              "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
              "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
    test_support::ProgramRun first = test_support::RunProgram({"Dir.hed"}, dir.path());
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // A file more in one row: every file of the set would be new.
    dir.Write("sys/sys002.wav", Tone(4410, 12));
    std::vector<std::string> bytes;
    for (const char* name : kSetNames) bytes.push_back(dir.Read(name));
    const std::vector<std::string> names = dir.Names();

    test_support::ProgramRun run;
    {
      HeldFile hold(dir.Path(held));
      ASSERT_TRUE(hold.ok());
      run = test_support::RunProgram({"Dir.hed"}, dir.path());
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, Notice(std::string("[") + held +
                              "]を置き換えられません。別のプログラムが使用中です。"
                              "以前のボリュームとテーブルはそのままです"));
    for (size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(dir.Read(kSetNames[i]), bytes[i]) << kSetNames[i];
    }
    EXPECT_EQ(dir.Names(), names);  // no temporary, backup or journal stays
  }
}

// A virus scanner or an indexer holds a file it has just seen for a moment.
// A standing volume held open without sharing when the link starts, and
// let go 0.3 s later, is waited for: the run ends with exit code 0 and the
// new set in place, nothing else left.
TEST(HeldFileRunTest, AVolumeHeldForAMomentAfterTheLinkStartsIsReplacedOnceLetGo) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("sys")));
  for (uint32_t i = 1; i <= 3; ++i)
    dir.Write("se/se00" + std::to_string(i) + ".wav", Tone(4410, i));
  dir.Write("sys/sys001.wav", Tone(4410, 7));
  dir.Write("Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
            "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n");
  test_support::ProgramRun first = test_support::RunProgram({"Dir.hed"}, dir.path());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  dir.Write("sys/sys002.wav", Tone(4410, 12));
  const std::string earlier = dir.Read("seWA.qpk");
  const std::vector<std::string> names = dir.Names();

  HeldFile hold(dir.Path("seWA.qpk"));
  ASSERT_TRUE(hold.ok());
  // The link has started once the first temporary volume is there.
  std::atomic<bool> link_seen{false};
  std::thread letting_go([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!link_seen && std::chrono::steady_clock::now() < give_up) {
      for (const std::string& name : dir.Names()) {
        if (name.rfind("seWA.qpk.", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0) {
          link_seen = true;
        }
      }
      if (!link_seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold.Release();
  });
  test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, dir.path());
  letting_go.join();
  EXPECT_TRUE(link_seen);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(dir.Read("seWA.qpk") != earlier) << "the new volume is not in place";
  EXPECT_EQ(dir.Names(), names);  // no temporary, backup or journal stays
}

// A temporary that another program holds open (as a run of another
// project writing into a shared folder would) is not removed: the run goes
// on, the file stays, and a run after the hold removes it.
TEST(HeldFileRunTest, ALeftoverHeldOpenStaysAndGoesOnceReleased) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se/ogg")));
  dir.Write("se/se001.wav", Tone(4410, 1));
  dir.Write("Dir.hed", "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n");
  dir.Write("se/ogg/se002.ogg.inflight.tmp", "being written");
  dir.Write("se/ogg/se003.ogg.leftover.tmp", "left by a killed run");
  {
    HeldFile hold(dir.Path("se/ogg/se002.ogg.inflight.tmp"));
    ASSERT_TRUE(hold.ok());
    test_support::ProgramRun run = test_support::RunProgram({"--verbose", "Dir.hed"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("\n  removed 1 leftover temporary file\n"), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(dir.Read("se/ogg/se002.ogg.inflight.tmp"), "being written");
  EXPECT_FALSE(test_support::Exists(dir.Path("se/ogg/se003.ogg.leftover.tmp")));
  test_support::ProgramRun after = test_support::RunProgram({"Dir.hed"}, dir.path());
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_FALSE(test_support::Exists(dir.Path("se/ogg/se002.ogg.inflight.tmp")));
}

}  // namespace
