// The program on what only POSIX gives a test: a pipe without a reader.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testing/test_support.h"

namespace {

using test_support::RunProgram;
using test_support::TempFolder;

TEST(ProgramTest, ReaderThatWentAwayDoesNotKillTheRun) {
  TempFolder dir;
  dir.Write("Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads: writing gives EPIPE (and SIGPIPE unless ignored)
  std::string program = test_support::BinFolder() + "sonbinder";
  std::string script = dir.path() + "Dir.hed";
  pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("seWA.wai").size(), 39u);  // the run went on to its end
}

}  // namespace
