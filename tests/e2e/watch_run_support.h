#pragma once

// A project for the watch mode's whole runs, and the program left watching
// it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/threads.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace e2e {

// An "ogg" row and a "wav" row.
constexpr const char kScript[] =
    "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
    "\"b\", 2, \"sys\\\", \"wav\", 0, 1000\r\n";
// How long a test waits for a line that must come: many seconds.
constexpr int kLineMilliseconds = 60000;
// How long a test waits to see that no further run comes.
constexpr int kSettleMilliseconds = 1500;

inline std::string LinkEndLine() { return platform::Cp932ToUtf8ForDisplay("*** リンク終了 ***"); }
// The line the program writes on standard error whenever it starts to wait.
inline std::string WatchingLine() {
  return test_support::Notice("変更を待っています(Ctrl+Cで終了)");
}

class WatchProject {
 public:
  WatchProject() {
    // Clamped times: a run from scratch on a copy writes the same bytes.
    test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
    EXPECT_TRUE(test_support::CreateFolder(dir_.Path("se")));
    EXPECT_TRUE(test_support::CreateFolder(dir_.Path("sys")));
    for (uint32_t i = 1; i <= 3; ++i) Wave("se/se00" + std::to_string(i) + ".wav", i);
    for (uint32_t i = 1; i <= 2; ++i) Wave("sys/sys00" + std::to_string(i) + ".wav", 20 + i);
    dir_.Write("Dir.hed", kScript);
  }
  ~WatchProject() { test_support::UnsetEnv("SOURCE_DATE_EPOCH"); }

  const test_support::TempFolder& dir() const { return dir_; }

  bool Start(const std::vector<std::string>& args) { return program_.Start(args, dir_.path()); }
  std::string Out() const { return program_.Out(); }
  std::string Err() const { return program_.Err(); }
  test_support::BackgroundProgram& program() { return program_; }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }
  size_t Separators() const { return Count(Out(), "-------- "); }

  // True once `runs` runs (or checks) have ended and the program waits
  // again; false when that did not happen within `milliseconds`.
  bool WaitForRuns(size_t runs, int milliseconds = kLineMilliseconds) {
    for (int waited = 0;; waited += 20) {
      if (Count(Err(), WatchingLine()) >= runs) return true;
      if (waited >= milliseconds || program_.Wait(0) >= 0) return false;
      platform::SleepMilliseconds(20);
    }
  }

  // A new sound written as a temporary and renamed over `path`.
  void SaveByRename(const std::string& path, uint32_t seed) {
    Wave(path + ".part", seed + 100);
    ASSERT_TRUE(platform::RenameFile(dir_.Path(path + ".part").c_str(), dir_.Path(path).c_str()));
  }
  void SaveInPlace(const std::string& path, uint32_t seed) { Wave(path, seed + 200); }

  // The script and the sources, with their times, into `target`.
  void CopySourcesTo(const test_support::TempFolder& target) const {
    ASSERT_TRUE(test_support::CreateFolder(target.Path("se")));
    ASSERT_TRUE(test_support::CreateFolder(target.Path("sys")));
    target.Write("Dir.hed", dir_.Read("Dir.hed"));
    for (const char* folder : {"se", "sys"}) {
      for (const std::string& name : dir_.Names(folder)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".wav") continue;
        const std::string relative = std::string(folder) + "/" + name;
        target.Write(relative, dir_.Read(relative));
        const uint64_t ticks = test_support::ModificationFileTime(dir_.Path(relative)) -
                               platform::kUnixEpochAsFileTime;
        ASSERT_TRUE(test_support::SetModificationTime(
            target.Path(relative), static_cast<int64_t>(ticks / 10000000),
            static_cast<int32_t>(ticks % 10000000 * 100)));
      }
    }
  }

 private:
  void Wave(const std::string& path, uint32_t seed) {
    using namespace wave_builder;
    dir_.Write(path, PcmWave(kStereo16, Synthesize(kStereo16, 2205, 200 + 20 * seed, 0.3, seed)));
  }

  test_support::TempFolder dir_;
  test_support::BackgroundProgram program_;
};

}  // namespace e2e
