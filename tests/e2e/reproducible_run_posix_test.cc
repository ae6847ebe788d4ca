// Runs from scratch with SOURCE_DATE_EPOCH set: two copies of one project,
// run a second apart, must leave the same files with the same times, every
// file the run wrote carrying that time, so that the volumes, which record
// the times of the files they hold, are the same bytes. A rerun encodes
// nothing. Without the variable every file keeps the time it was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/expected_output.h"
#include "tests/e2e/file_tree_posix.h"

namespace {

using namespace wave_builder;

constexpr uint64_t kEpoch = 1700000000;
// The sources were last changed after that time: they are not the run's to
// clamp, and the timetable records their own times.
constexpr time_t kSourceTime = 1700000500;
constexpr int kOggFiles = 6;

uint64_t FileTimeOfSeconds(uint64_t seconds) {
  return platform::kUnixEpochAsFileTime + seconds * platform::kFileTimeTicksPerSecond;
}

void WriteAt(const std::string& path, const std::string& bytes, time_t seconds) {
  ASSERT_TRUE(test_support::WriteBytes(path, bytes)) << path;
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string Tone(uint32_t seed) {
  return PcmWave(kStereo16, Synthesize(kStereo16, 6000, 200 + 13 * seed, 0.2, seed));
}

std::string WavName(const char* prefix, int i) {
  return prefix + std::to_string(1000 + i) + ".wav";
}

// Kind W: an "ogg" row of kOggFiles files in music\ and a "wav" row of two
// in sys\, stored from link 5000 on.
void LayProject(const std::string& root) {
  ASSERT_EQ(mkdir((root + "music").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "sys").c_str(), 0777), 0);
  for (int i = 1; i <= kOggFiles; ++i) {
    WriteAt(root + "music/" + WavName("m", i), Tone(i), kSourceTime + i);
  }
  for (int i = 1; i <= 2; ++i) WriteAt(root + "sys/" + WavName("s", i), Tone(50 + i), kSourceTime);
  WriteAt(root + "Dir.hed",
          "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"music\\\", \"ogg\", 40, 0\r\n"
          "\"b\", 2, \"sys\\\", \"wav\", 0, 5000\r\n",
          kSourceTime);
}

// The files the run stores, as the script and the names give them.
std::vector<e2e::StoredFile> Stored(const std::string& root) {
  std::vector<e2e::StoredFile> stored;
  for (int i = 1; i <= kOggFiles; ++i) {
    const std::string name = "m" + std::to_string(1000 + i) + ".ogg";
    stored.push_back({1, 1000 + i, root + "music/ogg/" + name, name, 1});
  }
  for (int i = 1; i <= 2; ++i) {
    stored.push_back({2, 6000 + i, root + "sys/" + WavName("s", i), WavName("s", i), 2});
  }
  return stored;
}

using Tree = e2e::FileTree;

// Every file under `root` but the project's lock, which the first run makes
// empty and no run writes: it is no output, its time is when it was made;
// and but the record of the sources' file facts, which names this copy's
// own files (file ids, change times): no output either, and no two copies
// share it.
Tree SnapshotOf(const std::string& root) {
  Tree tree;
  e2e::Snapshot(root, "", &tree);
  tree.erase("sonBinder.lock");
  tree.erase("sonBinder.facts");
  return tree;
}

// The files of `after` that are not in `before` (the run's own).
std::vector<std::string> Written(const Tree& before, const Tree& after) {
  std::vector<std::string> written;
  for (const auto& file : after) {
    if (before.count(file.first) == 0) written.push_back(file.first);
  }
  return written;
}

class ReproducibleRunTest : public testing::Test {
 protected:
  void SetUp() override {
    fixture_ = dir_.path() + "fixture/";
    ASSERT_EQ(mkdir(fixture_.c_str(), 0777), 0);
    LayProject(fixture_);
    sources_ = SnapshotOf(fixture_);
  }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
  // A copy of the fixture, file times kept, as `name`/.
  std::string Copy(const std::string& name) {
    const std::string copy = dir_.path() + name + "/";
    EXPECT_EQ(std::system(("cp -a '" + fixture_ + "' '" + copy + "'").c_str()), 0);
    return copy;
  }

  test_support::TempFolder dir_;
  std::string fixture_;
  Tree sources_;
};

TEST_F(ReproducibleRunTest, TwoRunsFromScratchASecondApartWriteTheSameFiles) {
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", std::to_string(kEpoch).c_str(), 1), 0);
  const std::string one = Copy("one");
  const std::string two = Copy("two");
  const test_support::ProgramRun first = test_support::RunProgram({"Dir.hed"}, one);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  // A second later every file would be written with another time.
  usleep(1100 * 1000);
  const test_support::ProgramRun second = test_support::RunProgram({"Dir.hed"}, two);
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(second.out, first.out);

  const Tree tree_one = SnapshotOf(one);
  const Tree tree_two = SnapshotOf(two);
  EXPECT_TRUE(tree_two == tree_one) << "the two runs left different files or times";
  const std::vector<std::string> written = Written(sources_, tree_one);
  // The Ogg files, the timetable, the volumes and the table, and no other.
  EXPECT_EQ(written.size(), static_cast<size_t>(kOggFiles) + 4) << first.out;
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tree_one.at(name).time, FileTimeOfSeconds(kEpoch));
  }
  // The sources keep their own times, later than the epoch.
  for (const auto& source : sources_) {
    EXPECT_TRUE(tree_one.at(source.first) == source.second) << source.first;
  }

  // The volumes hold the Ogg files with the epoch's time and the WAV files
  // of the "wav" row with their own; the timetable records the WAV files'
  // own times.
  for (const auto& volume : e2e::ExpectedVolumes("seW", Stored(one))) {
    ASSERT_EQ(tree_one.count(volume.first), 1u) << volume.first;
    EXPECT_TRUE(tree_one.at(volume.first).bytes == volume.second) << volume.first;
  }
  std::vector<e2e::EncodedFile> encoded;
  for (int i = 1; i <= kOggFiles; ++i) {
    encoded.push_back({WavName("m", i), FileTimeOfSeconds(kSourceTime + i), 40});
  }
  EXPECT_TRUE(tree_one.at("music/ogg/timetable.dat").bytes.substr(4) ==
              e2e::ExpectedTimetableRecords(encoded));

  // A rerun finds every Ogg file current and writes the same volumes again.
  const test_support::ProgramRun rerun = test_support::RunProgram({"--verbose", "Dir.hed"}, one);
  ASSERT_EQ(rerun.exit_code, 0) << rerun.out << rerun.err;
  EXPECT_NE(rerun.err.find("row music\\ (ogg): 6 checked, 0 encoded, 6 current, 6 stored\n"),
            std::string::npos)
      << rerun.err;
  EXPECT_TRUE(SnapshotOf(one) == tree_one) << "the rerun changed a file or its time";
}

// Without the variable, with a value that is not a number, or with a time
// after the run, every file the run writes keeps the time it was written.
TEST_F(ReproducibleRunTest, WithoutAnEarlierEpochTheFilesKeepTheirOwnTimes) {
  const char* const epochs[] = {nullptr, "soon", "4000000000"};
  int copy = 0;
  for (const char* epoch : epochs) {
    SCOPED_TRACE(epoch == nullptr ? "unset" : epoch);
    if (epoch == nullptr) {
      unsetenv("SOURCE_DATE_EPOCH");
    } else {
      ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", epoch, 1), 0);
    }
    const std::string root = Copy("copy" + std::to_string(++copy));
    const uint64_t started = FileTimeOfSeconds(static_cast<uint64_t>(std::time(nullptr)));
    const test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, root);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const Tree tree = SnapshotOf(root);
    const std::vector<std::string> written = Written(sources_, tree);
    EXPECT_EQ(written.size(), static_cast<size_t>(kOggFiles) + 4);
    for (const std::string& name : written) {
      SCOPED_TRACE(name);
      EXPECT_GE(tree.at(name).time, started);
    }
  }
}

}  // namespace
