// Ctrl+C ends the watch mode (SIGINT, as a terminal sends it): exit code 3,
// the project's lock free, nothing half-written.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/e2e/watch_run_support.h"

namespace {

// True when another process could take the project's lock now.
bool LockIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(WatchRunPosixTest, CtrlCEndsTheWatchWithExitCode3AndLeavesTheProjectWhole) {
  e2e::WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  // Between runs the lock is free for another run.
  EXPECT_TRUE(LockIsFree(project.dir().Path("sonBinder.lock")));
  project.SaveInPlace("se/se003.wav", 7);
  ASSERT_TRUE(project.WaitForRuns(2)) << project.Err();
  ASSERT_TRUE(project.program().Interrupt());
  EXPECT_EQ(project.program().Wait(e2e::kLineMilliseconds), 3) << project.Err();
  EXPECT_TRUE(LockIsFree(project.dir().Path("sonBinder.lock")));
  for (const char* folder : {"", "se", "se/ogg", "sys"}) {
    for (const std::string& name : project.dir().Names(folder)) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << folder << "/" << name;
      EXPECT_EQ(name.find(".old"), std::string::npos) << folder << "/" << name;
    }
  }
  EXPECT_FALSE(test_support::Exists(project.dir().Path("sonBinder.journal")));
}

// While the program waits for changes it sleeps in the system: its
// processor time does not grow over a second of waiting.
TEST(WatchRunPosixTest, AWaitingWatchUsesNoProcessorTime) {
  e2e::WatchProject project;
  ASSERT_TRUE(project.Start({"--watch", "Dir.hed"}));
  ASSERT_TRUE(project.WaitForRuns(1)) << project.Err();
  auto ticks = [&] {
    // utime + stime, fields 14 and 15 of /proc/PID/stat.
    const std::string stat =
        test_support::ReadWholeFile("/proc/" + std::to_string(project.program().Pid()) + "/stat");
    const size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size()) {
      const size_t end = stat.find(' ', at);
      fields.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return fields.size() > 12 ? std::stoll(fields[11]) + std::stoll(fields[12]) : -1;
  };
  const long long before = ticks();
  ASSERT_GE(before, 0);
  platform::SleepMilliseconds(1000);
  // A clock tick is 10 ms: a busy wait would take about 100.
  EXPECT_LE(ticks() - before, 1);
}

}  // namespace
