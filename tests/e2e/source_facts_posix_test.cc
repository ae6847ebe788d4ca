// Reruns over sources whose file facts were recorded ("sonBinder.facts"):
// a source whose facts are all as recorded is not opened at all, and each
// change that gives a source other facts (its contents written with its old
// time given back, a touch, another file renamed over it, another file
// copied over it with cp -a) makes the run read it again. Every run leaves
// the log and the files that a run reading every source leaves (a copy of
// the project without the record).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::ProgramRun;
using test_support::RunProgram;

constexpr int kFiles = 5;

// A looped stereo source; `variant` gives other samples and another loop,
// of the same size.
std::string Source(int i, int variant) {
  const Loop loop{static_cast<uint32_t>(100 + 10 * i + variant),
                  static_cast<uint32_t>(900 + 10 * i + variant),
                  static_cast<uint32_t>(i + variant)};
  return PcmWave(kStereo16,
                 Synthesize(kStereo16, 4410, 220 + 30 * i + 7 * variant, 0.3, i + 10 * variant),
                 &loop);
}

std::string Name(const char* prefix, int i) { return prefix + std::to_string(100 + i) + ".wav"; }

// The names of the "*.wav" files opened in the watched folders since the
// watch began (inotify: any process's opens).
class OpenWatch {
 public:
  explicit OpenWatch(const std::vector<std::string>& folders) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0);
    for (const std::string& folder : folders) {
      EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0) << folder;
    }
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  std::set<std::string> Opened() {
    std::set<std::string> names;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof(buffer));
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(p);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) names.insert(name);
        p += sizeof(struct inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_ = -1;
};

void SetModifiedTime(const std::string& path, const struct timespec& time) {
  const struct timespec times[2] = {time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct timespec ModifiedTime(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

// Kind B: an "ogg" row (bgm\, volume A) and a "wav" row (sys\, volume B),
// every source looped, so that each line of the log and row of the table
// shows what the run took from the source's header.
class SourceFactsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Encodings and every file the run writes the same in each copy.
    test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
    root_ = dir_.Path("project/");
    ASSERT_TRUE(test_support::CreateFolder(root_));
    ASSERT_TRUE(test_support::CreateFolder(root_ + "bgm"));
    ASSERT_TRUE(test_support::CreateFolder(root_ + "sys"));
    for (int i = 1; i <= kFiles; ++i) {
      ASSERT_TRUE(test_support::WriteBytes(root_ + "bgm/" + Name("bgm", i), Source(i, 0)));
      ASSERT_TRUE(test_support::WriteBytes(root_ + "sys/" + Name("sys", i), Source(i + 5, 0)));
    }
    ASSERT_TRUE(test_support::WriteBytes(
        root_ + "Dir.hed",
        "\"#SonBinder\"\r\n\"bgmBA.QPK\"\r\n\"a\", 1, \"bgm\\\", \"ogg\", 40, 0\r\n"
        "\"b\", 2, \"sys\\\", \"wav\", 0, 100\r\n"));
  }
  void TearDown() override { test_support::UnsetEnv("SOURCE_DATE_EPOCH"); }

  // A run of the project, with the WAV files it opened.
  ProgramRun Run(std::set<std::string>* opened) {
    OpenWatch watch({root_ + "bgm", root_ + "sys"});
    ProgramRun run = RunProgram({"Dir.hed"}, root_);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    *opened = watch.Opened();
    return run;
  }
  // The run of a copy of the project as it stands, without the record:
  // one that reads every source.
  ProgramRun ReadingEverySource(const std::string& name) {
    const std::string copy = dir_.Path(name + "/");
    EXPECT_EQ(std::system(("cp -a '" + root_ + "' '" + copy + "'").c_str()), 0);
    std::remove((copy + "sonBinder.facts").c_str());
    ProgramRun run = RunProgram({"Dir.hed"}, copy);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const char* output : {"bgmBA.qpk", "bgmBB.qpk", "bgmBA.bgi", "bgm/ogg/timetable.dat"}) {
      EXPECT_TRUE(dir_.Read("project/" + std::string(output)) == dir_.Read(name + "/" + output))
          << output << " differs from the one a run reading every source writes";
    }
    return run;
  }

  test_support::TempFolder dir_;
  std::string root_;
};

TEST_F(SourceFactsTest, RecordedSourcesAreNotOpenedAndEachChangeOfTheirFactsIsReadAgain) {
  std::set<std::string> opened;
  ASSERT_EQ(Run(&opened).exit_code, 0);  // encodes; the sources are too new to be recorded
  // A source changed within the second before a run is read again by the next.
  usleep(2100 * 1000);
  const ProgramRun recorded = Run(&opened);
  EXPECT_EQ(opened.size(), static_cast<size_t>(2 * kFiles))
      << "the sources are read to be recorded";
  const std::string facts = dir_.Read("project/sonBinder.facts");
  ASSERT_FALSE(facts.empty());

  const ProgramRun unchanged = Run(&opened);
  EXPECT_TRUE(opened.empty()) << "an unchanged source was opened: " << *opened.begin();
  EXPECT_EQ(unchanged.out, recorded.out);
  EXPECT_TRUE(dir_.Read("project/sonBinder.facts") == facts) << "the record was written again";
  EXPECT_EQ(unchanged.out, ReadingEverySource("unchanged").out);

  struct Change {
    const char* what;
    void (*make)(const std::string& path, const std::string& other);
  };
  const Change changes[] = {
      {"its contents written, its old modification time given back",
       [](const std::string& path, const std::string& other) {
         const struct timespec old = ModifiedTime(path);
         ASSERT_TRUE(test_support::WriteBytes(path, other));
         SetModifiedTime(path, old);
       }},
      {"touched",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(std::system(("touch '" + path + "'").c_str()), 0);
       }},
      {"another file of its size and time renamed over it",
       [](const std::string& path, const std::string& other) {
         const struct timespec old = ModifiedTime(path);
         ASSERT_TRUE(test_support::WriteBytes(path + ".new", other));
         SetModifiedTime(path + ".new", old);
         ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"another file of its size and time copied over it with cp -a",
       [](const std::string& path, const std::string& other) {
         const struct timespec old = ModifiedTime(path);
         ASSERT_TRUE(test_support::WriteBytes(path + ".other", other));
         SetModifiedTime(path + ".other", old);
         ASSERT_EQ(std::system(("cp -a '" + path + ".other' '" + path + "'").c_str()), 0);
         ASSERT_EQ(std::remove((path + ".other").c_str()), 0);
       }},
  };
  int i = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ++i;
    // One source of each row; the "wav" row's volume stands unless the
    // change moved its time, and then it is written again from its sources.
    const std::string bgm = Name("bgm", i);
    const std::string sys = Name("sys", i);
    ASSERT_EQ(Source(i, 1).size(), Source(i, 0).size());
    change.make(root_ + "bgm/" + bgm, Source(i, 1));
    change.make(root_ + "sys/" + sys, Source(i + 5, 1));
    const ProgramRun run = Run(&opened);
    EXPECT_EQ(opened.count(bgm), 1u) << "the changed source was not read";
    EXPECT_EQ(opened.count(sys), 1u) << "the changed source was not read";
    for (int j = 1; j <= kFiles; ++j) {
      // Those changed before are still too recent to be recorded: read again.
      if (j > i) {
        EXPECT_EQ(opened.count(Name("bgm", j)), 0u) << Name("bgm", j);
      }
    }
    EXPECT_EQ(run.out, ReadingEverySource("changed" + std::to_string(i)).out);
  }
}

}  // namespace
