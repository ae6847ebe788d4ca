#include "ui/terminal_text.h"

#include <gtest/gtest.h>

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

}  // namespace
