#include "ui/terminal_text.h"

#include <gtest/gtest.h>

#include "ui/output_window.h"

namespace {

TEST(TerminalTextTest, LogLineColourIsTakenModulo256) {
  EXPECT_EQ(TerminalLogLine("abc", 300, -1, 224, true), "\x1b[38;2;44;255;224mabc\x1b[0m\n");
  EXPECT_EQ(TerminalLogLine("abc", 300, -1, 224, false), "abc\n");
}

TEST(TerminalTextTest, TextIsUtf8AndControlBytesCannotReachTheTerminal) {
  EXPECT_EQ(TerminalLogLine("\x95\x5C", 0, 0, 0, false), "\xE8\xA1\xA8\n");  // 表
  EXPECT_EQ(TerminalLogLine("a\x1b[2Jb\nc\td", 0, 0, 0, false), "a\\x1B[2Jb\\x0Ac\td\n");
  EXPECT_EQ(TerminalText("x\x07y\x7F"), "x\\x07y\\x7F");
}

TEST(TerminalTextTest, ProgressBarIsClamped) {
  EXPECT_EQ(TerminalProgressLine(50, "se\\a.ogg", "sndA.qpk"),
            "[############............] 50%  se\\a.ogg -> sndA.qpk");
  EXPECT_EQ(TerminalProgressLine(150, "", "").substr(0, 31), "[########################] 100%");
  EXPECT_EQ(TerminalProgressLine(-5, "", "").substr(0, 29), "[........................] 0%");
}

TEST(OutputWindowTest, NothingIsPrintedBeforeCreateOrAfterClose) {
  COutputWindow window;
  testing::internal::CaptureStdout();
  window.Print("before", 0, 0, 0);
  ASSERT_TRUE(window.Create(3));
  for (int i = 0; i < 10000; ++i) window.Print(std::to_string(i).c_str(), 32, 32, 32);
  window.Close();
  window.Print("after", 0, 0, 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string expected;
  for (int i = 0; i < 10000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);  // every line kept, in order; standard output is no terminal here
}

}  // namespace
