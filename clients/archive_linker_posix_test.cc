// What needs POSIX: a signal as the close request, a pseudo-terminal, a
// journal whose write fails as a write.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "clients/archive_linker_test_fixture.h"

namespace {

class ArchiveLinkerTestPosix : public ArchiveLinkerTest {};

TEST_F(ArchiveLinkerTestPosix, ClosingTheWindowCancelsTheLinkAndKeepsTheEarlierVolume) {
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  folder_.Write("sndWA.qpk", "the earlier volume");
  // Sources of 1 MiB each: the worker is still copying when the close,
  // already waiting, is seen at the first poll.
  for (int i = 1; i <= 30; ++i) {
    std::string name = "f" + std::to_string(i) + ".wav";
    folder_.Write(name, std::string(1 << 20, static_cast<char>(i)));
    ASSERT_TRUE(linker.Register(name.c_str(), i, 0));
  }
  ASSERT_EQ(raise(SIGINT), 0);  // the user closes the window
  LinkOutcome link = CapturedLink(linker);
  EXPECT_EQ(link.result, StepResult::kClosed);
  EXPECT_EQ(link.err, Notice("リンクを中断しました。以前のボリュームはそのままです"));
  EXPECT_TRUE(PumpMessages());  // the close request was taken once
  EXPECT_EQ(folder_.Read("sndWA.qpk"), "the earlier volume");
  // The worker has ended: nothing writes the volume any more, and a second
  // link can run to its end.
  EXPECT_EQ(CapturedLink(linker).result, StepResult::kDone);
  EXPECT_EQ(FileSize("sndWA.qpk"), 256 * 2 + 30 * (256 + (1u << 20)) + 16u);
}

// A journal that cannot be written (a folder holds its name; Windows
// refuses that as access denied, with the message that names it) stops the
// set before anything is renamed; the message names it as a file, not as a
// volume.
TEST_F(ArchiveLinkerTestPosix, AJournalThatCannotBeWrittenIsNamedAsAFile) {
  folder_.Write("b.wav", "abc");
  ASSERT_TRUE(test_support::CreateFolder(folder_.Path("sonBinder.journal")));
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  ASSERT_TRUE(linker.SetJournal("sonBinder.journal"));
  ASSERT_TRUE(linker.Register("b.wav", 1, 0));
  LinkOutcome link = CapturedLink(linker);
  EXPECT_EQ(link.result, StepResult::kFailed);
  EXPECT_EQ(link.err,
            Notice("リンクに失敗しました。ファイルの読み書きができません(ファイル[sonBinder."
                   "journal])"));
  EXPECT_FALSE(test_support::Exists(folder_.Path("sndWA.qpk")));
}

// In a terminal the title follows the progress while the link runs.
TEST_F(ArchiveLinkerTestPosix, TitleFollowsTheProgressInATerminal) {
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TERM", "xterm", 1);  // a terminal that takes a title
    int code = 0;
    {
      COutputWindow window;
      window.Create(3);
      CArchiveLinker linker;
      for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        FILE* f = fopen(name, "wb");
        fwrite("12345", 1, 5, f);
        fclose(f);
      }
      if (!linker.Init("sndWA.qpk", &window)) {
        code = 10;
      } else if (!linker.Register("a.wav", 1, 0) || !linker.Register("b.wav", 2, 0) ||
                 !linker.Register("c.wav", 3, 1)) {
        code = 11;
      } else if (linker.Link() != StepResult::kDone) {
        code = 12;
      }
    }  // the linker and its worker are gone before the child ends
    _exit(code);
  }
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(terminal, buffer, sizeof(buffer))) > 0) out.append(buffer, n);
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;

  // Every title the terminal was given: ESC ] 0 ; text BEL.
  std::vector<int> progress;
  std::string last;
  const std::string open = "\x1b]0;";
  for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1)) {
    size_t end = out.find('\x07', at);
    ASSERT_NE(end, std::string::npos);
    last = out.substr(at + open.size(), end - at - open.size());
    ASSERT_EQ(last.compare(0, 10, "sonBinder["), 0) << last;
    ASSERT_EQ(last.back(), ']') << last;
    progress.push_back(std::atoi(last.c_str() + 10));
  }
  ASSERT_FALSE(progress.empty()) << out;
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_TRUE(progress[i] == 0 || progress[i] == 33 || progress[i] == 66 || progress[i] == 100)
        << progress[i];
    if (i > 0) {
      EXPECT_GE(progress[i], progress[i - 1]);
    }
  }
  EXPECT_EQ(last, "sonBinder[100:c.wav:sndWB.qpk]");
  // The status line is gone at the end, then the saved title is restored.
  EXPECT_EQ(out.substr(out.size() - 12), "\r\x1b[2K\x1b[23;0t");
}

}  // namespace
