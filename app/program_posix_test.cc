// The program on what only POSIX gives a test: a pipe without a reader, a
// pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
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

// Runs the program on a terminal (a pseudo-terminal for all three streams)
// and answers everything it wrote there.
std::string RunOnTerminal(const std::string& script, bool no_colour) {
  std::string program = test_support::BinFolder() + "sonbinder";
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (no_colour) {
      setenv("NO_COLOR", "1", 1);
    } else {
      unsetenv("NO_COLOR");
    }
    execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  ssize_t n;
  while ((n = read(terminal, buf, sizeof(buf))) > 0) seen.append(buf, static_cast<size_t>(n));
  close(terminal);
  waitpid(child, nullptr, 0);
  return seen;
}

TEST(ProgramTest, ColoursOnlyOnATerminalWithoutNoColor) {
  TempFolder dir;
  dir.Write("Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n");
  const std::string end_line = platform::Cp932ToUtf8ForDisplay("*** リンク終了 ***");
  std::string coloured = RunOnTerminal(dir.path() + "Dir.hed", false);
  EXPECT_NE(coloured.find("\x1b[38;2;32;32;224m" + end_line + "\x1b[0m"), std::string::npos)
      << coloured;
  std::string plain = RunOnTerminal(dir.path() + "Dir.hed", true);
  EXPECT_NE(plain.find(end_line), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\x1b[38;2;"), std::string::npos) << plain;
  // Not a terminal: the line alone, no escape codes at all.
  test_support::ProgramRun piped = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(piped.out, end_line + "\n");
}

}  // namespace
