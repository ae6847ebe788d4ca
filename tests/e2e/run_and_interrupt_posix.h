#pragma once

// Runs of the program stopped by SIGINT, as Ctrl-C sends it. POSIX only:
// included by the *_posix_test.cc files alone.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace e2e {

// Runs bin/sonbinder with `args` in `cwd`, standard input empty, and sends
// it SIGINT once `lines_before` whole lines have arrived on its standard
// output. Collects both outputs and the exit code (128 + the signal when a
// signal ended it); exit code -1 when the pipe cannot be made.
inline test_support::ProgramRun RunAndInterrupt(const std::string& cwd,
                                                const std::vector<std::string>& args,
                                                size_t lines_before) {
  test_support::ProgramRun result;
  std::string program = test_support::BinFolder() + "sonbinder";
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return result;
  char err_name[] = "/tmp/sonbinder_err_XXXXXX";
  int err_fd = mkstemp(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open("/dev/null", O_RDONLY);
    dup2(in_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_fd, 2);
    close(out_pipe[0]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  bool sent = false;
  char buf[4096];
  ssize_t n;
  while ((n = read(out_pipe[0], buf, sizeof(buf))) > 0) {
    result.out.append(buf, static_cast<size_t>(n));
    if (!sent && static_cast<size_t>(std::count(result.out.begin(), result.out.end(), '\n')) >=
                     lines_before) {
      kill(pid, SIGINT);
      sent = true;
    }
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  lseek(err_fd, 0, SEEK_SET);
  while ((n = read(err_fd, buf, sizeof(buf))) > 0) result.err.append(buf, static_cast<size_t>(n));
  close(err_fd);
  unlink(err_name);
  return result;
}

}  // namespace e2e
