// The program through its entry (app/main.cc) on what only POSIX gives a
// test: a pipe without a reader, standard streams closed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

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

// Runs `program` with `args` in `cwd` with the standard descriptors
// `closed` closed (as a shell's `>&-`); the exit code, or -1 after a signal.
int RunWithClosedStreams(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, std::vector<int> closed) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (int fd : closed) close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// With its standard streams closed the program's own files never take their
// descriptors: the log goes nowhere, not into the lock file, a volume or a
// table, and the run's outputs are those of a run with open streams.
TEST(ProgramTest, ClosedStandardStreamsTakeNoneOfTheRunsFiles) {
  using namespace wave_builder;
  Format format;
  format.channels = 1;
  const std::string wave = PcmWave(format, Synthesize(format, 400, 440, 0.3, 1));
  const std::string program = test_support::BinFolder() + "sonbinder";
  const std::string script =
      "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n";
  TempFolder reference;
  reference.Write("Dir.hed", script);
  ASSERT_TRUE(test_support::CreateFolder(reference.Path("se")));
  reference.Write("se/se001.wav", wave);
  ASSERT_EQ(RunProgram({reference.path() + "Dir.hed"}).exit_code, 0);

  const std::vector<std::vector<int>> closings = {{1, 2}, {0, 1, 2}, {1}, {2}};
  for (const std::vector<int>& closed : closings) {
    SCOPED_TRACE(closed.size() == 1 ? "only " + std::to_string(closed[0]) : "several");
    TempFolder dir;
    dir.Write("Dir.hed", script);
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
    dir.Write("se/se001.wav", wave);
    EXPECT_EQ(RunWithClosedStreams(program, {"Dir.hed"}, dir.path(), closed), 0);
    EXPECT_EQ(dir.Read("sonBinder.lock"), "");
    EXPECT_EQ(dir.Read("seWA.qpk").size(), reference.Read("seWA.qpk").size());
    EXPECT_EQ(dir.Read("seWA.wai"), reference.Read("seWA.wai"));
    // A failed run's messages go nowhere either.
    dir.Write("se/se002.wav", "RIFF");
    EXPECT_EQ(RunWithClosedStreams(program, {"Dir.hed"}, dir.path(), closed), 1);
    EXPECT_EQ(dir.Read("sonBinder.lock"), "");
    EXPECT_EQ(dir.Read("seWA.wai"), reference.Read("seWA.wai"));

    // The inspector writes the extracted files, and its lines go nowhere.
    const std::string inspector = test_support::BinFolder() + "sonbinder-inspect";
    EXPECT_EQ(
        RunWithClosedStreams(inspector, {"extract", "seWA.qpk", "-o", "out"}, dir.path(), closed),
        0);
    EXPECT_EQ(dir.Read("out/se001.wav"), wave);
  }
}

// On POSIX "/?" is a path like any other, and the help names the man page.
TEST(ProgramTest, HelpNamesTheManPageAndSlashQuestionMarkIsAPath) {
  test_support::ProgramRun help = RunProgram({"--help"});
  EXPECT_NE(help.out.find("man sonbinder"), std::string::npos) << help.out;
  test_support::ProgramRun slash = RunProgram({"/?"});
  EXPECT_EQ(slash.out, "");
  EXPECT_NE(slash.exit_code, 0);
}

}  // namespace
