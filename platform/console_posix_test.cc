// The console: interrupts, the terminal's width as the program measures
// it (on a pseudo-terminal), and which terminals take escape sequences.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/console.h"

namespace {

// In a child process: the first close request is taken once, the second
// signal ends the program at once with the exit code handed in, after the
// text set for it.
TEST(ConsoleTest, FirstInterruptIsTakenOnceSecondEndsTheProgram) {
  constexpr int kForcedExitCode = 7;
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(err[1], 2);
    platform::InstallCloseHandlers(kForcedExitCode);
    platform::SetForcedExitText("ended at once\n");
    if (platform::TakeCloseRequest()) _exit(10);
    raise(SIGTERM);
    if (!platform::TakeCloseRequest()) _exit(11);
    if (platform::TakeCloseRequest()) _exit(12);
    raise(SIGINT);
    _exit(13);  // not reached: the second request ends the program
  }
  close(err[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kForcedExitCode);
  EXPECT_EQ(text, "ended at once\n");
}

// The child measures 80 columns, says so, and then waits for the width to
// follow a resize of its terminal (SIGWINCH); its exit code tells the parent
// what it saw: 0 followed, 10 wrong first width, 11 never followed.
TEST(ConsolePosixTest, WidthFollowsATerminalResize) {
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::WatchTerminalSize();
    if (platform::StderrColumns() != 80) _exit(10);
    platform::WriteStderr("ready\n");
    for (int i = 0; i < 500; ++i) {
      if (platform::StderrColumns() == 33) _exit(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _exit(11);
  }
  std::string seen;
  char buf[256];
  while (seen.find("ready") == std::string::npos) {
    ssize_t n = read(terminal, buf, sizeof(buf));
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  size.ws_col = 33;
  ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);  // the child's terminal sends it SIGWINCH
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
}

TEST(ConsolePosixTest, DumbUnsetOrEmptyTermTakesNoEscapes) {
  const char* saved = getenv("TERM");
  const std::string keep = saved != nullptr ? saved : "";
  struct Case {
    const char* term;  // null: unset
    bool escapes;
  };
  for (const Case& c : {Case{"xterm", true}, Case{"linux", true}, Case{"dumb", false},
                        Case{"", false}, Case{nullptr, false}}) {
    if (c.term != nullptr) {
      setenv("TERM", c.term, 1);
    } else {
      unsetenv("TERM");
    }
    EXPECT_EQ(platform::TerminalTakesEscapes(), c.escapes) << (c.term ? c.term : "(unset)");
  }
  if (saved != nullptr) {
    setenv("TERM", keep.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
