#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"

namespace {

// In a child process: the first close request is taken once, the second
// signal ends the program at once with the exit code handed in.
TEST(ConsoleTest, FirstInterruptIsTakenOnceSecondEndsTheProgram) {
  constexpr int kForcedExitCode = 7;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::InstallCloseHandlers(kForcedExitCode);
    if (platform::TakeCloseRequest()) _exit(10);
    raise(SIGTERM);
    if (!platform::TakeCloseRequest()) _exit(11);
    if (platform::TakeCloseRequest()) _exit(12);
    raise(SIGINT);
    _exit(13);  // not reached: the second request ends the program
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kForcedExitCode);
}

}  // namespace
