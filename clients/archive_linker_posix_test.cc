#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "clients/archive_linker.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"
#include "ui/message_pump.h"

namespace {

using test_support::Notice;

// Each test works in a fresh current folder, with relative paths as the
// program uses them.
class ArchiveLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.Create(3)); }

  // Writes `count` sources "f<link>.wav" of 100 bytes and registers them.
  void RegisterFiles(CArchiveLinker& linker, int32_t drive_index, int32_t first_link, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = "f" + std::to_string(first_link + i) + ".wav";
      folder_.Write(name, std::string(100, 'x'));
      ASSERT_TRUE(linker.Register(name.c_str(), first_link + i, drive_index));
    }
  }
  size_t FileSize(const std::string& name) { return folder_.Read(name).size(); }

  // What a link answered and printed; test failures inside it stay visible.
  struct LinkOutcome {
    StepResult result;
    std::string out;
    std::string err;
  };
  LinkOutcome CapturedLink(CArchiveLinker& linker) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LinkOutcome outcome;
    outcome.result = linker.Link();
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
  }

  test_support::TempFolder folder_;
  test_support::ScopedCurrentFolder current_{folder_.path()};
  COutputWindow window_;
};

#ifndef SONBINDER_TEST_WITHOUT_COMPONENT

TEST_F(ArchiveLinkerTest, BaseNameIsTheLinkNameLessItsLastFiveBytes) {
  {
    CArchiveLinker linker;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(linker.Init("A.qpk", &window_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("[A.qpk]ファイル名が異常です"));
  }
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sA.qpk", &window_));
  RegisterFiles(linker, 2, 4, 1);  // drive letter c: volume 3
  LinkOutcome link = CapturedLink(linker);
  EXPECT_EQ(link.result, StepResult::kDone);
  // The link's start is printed; its end is the caller's to print.
  EXPECT_EQ(link.out, platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***") + "\n");
  EXPECT_EQ(link.err, "");
  EXPECT_EQ(FileSize("sC.qpk"), 256 * 3 + 16u);
  EXPECT_EQ(FileSize("sA.qpk"), 0u);
}

TEST_F(ArchiveLinkerTest, EachLinkNumberIsRegisteredOnce) {
  CArchiveLinker linker;
  EXPECT_EQ(linker.GetLinkCount(), 0);  // nothing registered: no wait, 0
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(linker.GetLinkCount(), 0);
  folder_.Write("a.wav", "abc");
  EXPECT_TRUE(linker.Register("a.wav", 12, 0));
  EXPECT_FALSE(linker.Register("a.wav", 12, 1));  // from another category
  // Refused by Packwright, so not taken: the numbers stay free.
  EXPECT_FALSE(linker.Register("a.wav", 20, 26));
  EXPECT_FALSE(linker.Register("a.wav", 21, -1));
  EXPECT_FALSE(linker.Register("a.wav", 65536, 0));
  EXPECT_FALSE(linker.Register("a.wav", 0, 0));
  EXPECT_EQ(linker.GetLinkCount(), 12);
  EXPECT_TRUE(linker.Register("a.wav", 20, 0));
  EXPECT_TRUE(linker.Register("a.wav", 5, 0));
  EXPECT_EQ(linker.GetLinkCount(), 20);

  EXPECT_EQ(CapturedLink(linker).result, StepResult::kDone);
  // Packwright saw the first registration of 12 only: volume 1, 3 entries.
  EXPECT_EQ(FileSize("sndWA.qpk"), 256 * 5 + 16u);
  EXPECT_EQ(FileSize("sndWB.qpk"), 0u);
}

TEST_F(ArchiveLinkerTest, HighestLinkNumberIsTheCount) {
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  for (int32_t link : {5, 300, 17}) EXPECT_TRUE(linker.Register("x.wav", link, 0));
  EXPECT_EQ(linker.GetLinkCount(), 300);
  // A second Init starts afresh.
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(linker.GetLinkCount(), 0);
  EXPECT_TRUE(linker.Register("x.wav", 300, 0));
}

TEST_F(ArchiveLinkerTest, LinkWithoutAWorkerFailsWithItsMessage) {
  {
    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
    LinkOutcome link = CapturedLink(linker);
    EXPECT_EQ(link.result, StepResult::kFailed);  // nothing registered
    EXPECT_EQ(link.err, Notice("Packwright.dllがエラーを返しました"));
    EXPECT_EQ(link.out, "");
  }
  CArchiveLinker not_initialised;
  LinkOutcome link = CapturedLink(not_initialised);
  EXPECT_EQ(link.result, StepResult::kFailed);
  EXPECT_EQ(link.err, Notice("Packwright.dllがエラーを返しました"));
}

TEST_F(ArchiveLinkerTest, FailedLinkIsReportedOnceAndNotDone) {
  struct Case {
    const char* what;
    const char* source;  // written as "b.wav", or nothing when null
    bool volume_is_folder;
    const char* message;
  } cases[] = {
      {"missing source", nullptr, false, "[b.wav]ファイルが開けません。リンクを中止しました"},
      {"0-byte source", "", false,
       "リンクに失敗しました。メモリが足りないか、サイズが0のファイルがあります(ボリューム[sndWA."
       "qpk] ファイル[b.wav])"},
      {"folder in place of the volume", "b", true,
       "リンクに失敗しました。ファイルの読み書きができません(ボリューム[sndWA.qpk])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::system("rm -rf b.wav sndWA.qpk");
    if (c.source != nullptr) folder_.Write("b.wav", c.source);
    if (c.volume_is_folder) {
      ASSERT_EQ(mkdir("sndWA.qpk", 0777), 0);
    }
    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
    ASSERT_TRUE(linker.Register("b.wav", 1, 0));
    LinkOutcome link = CapturedLink(linker);
    EXPECT_EQ(link.result, StepResult::kFailed);
    EXPECT_EQ(link.err, Notice(c.message));
    EXPECT_EQ(link.out, platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***") + "\n");
  }
}

TEST_F(ArchiveLinkerTest, ClosingTheWindowCancelsTheLinkAndKeepsTheEarlierVolume) {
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

// In a terminal the title follows the progress while the link runs.
TEST_F(ArchiveLinkerTest, TitleFollowsTheProgressInATerminal) {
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

#else  // SONBINDER_TEST_WITHOUT_COMPONENT

TEST_F(ArchiveLinkerTest, MissingComponentIsReportedOnce) {
  CArchiveLinker linker;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("Packwright.dllが使用できません"));
  EXPECT_FALSE(linker.Register("a.wav", 1, 0));
  EXPECT_EQ(linker.GetLinkCount(), 0);
}

#endif  // SONBINDER_TEST_WITHOUT_COMPONENT

}  // namespace
