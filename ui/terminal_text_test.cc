#include "ui/terminal_text.h"

#include <gtest/gtest.h>

#include "ui/log_kind.h"

namespace {

// The program's three colours, and the rule for any other: the terminal's
// own palette, the default foreground for the grey result lines.
TEST(TerminalTextTest, LogColoursMapToTheTerminalsOwnPalette) {
  struct Case {
    LogColourParts colour;
    const char* sgr;
    int basic;  // the same colour as console text attributes take it
  };
  const Case cases[] = {
      {kStageColour, "\x1b[1;34m", 4},    // stage lines: bold blue
      {kProblemColour, "\x1b[1;31m", 1},  // problem lines: bold red
      {kResultColour, "", 0},             // result lines: default foreground
      {{0, 0, 0}, "", 0},
      {{255, 255, 255}, "", 0},
      {{128, 127, 0}, "\x1b[1;31m", 1},
      {{0, 200, 0}, "\x1b[1;32m", 2},
      {{0, 200, 200}, "\x1b[1;36m", 6},
      {{300, -1, 224}, "\x1b[1;36m", 6} /* parts modulo 256: 44, 255, 224 */,
  };
  for (const Case& c : cases) {
    const LogColourParts& p = c.colour;
    EXPECT_EQ(TerminalColour(p.red, p.green, p.blue), c.sgr)
        << p.red << "," << p.green << "," << p.blue;
    EXPECT_EQ(TerminalBasicColour(p.red, p.green, p.blue), c.basic)
        << p.red << "," << p.green << "," << p.blue;
  }
  const LogColourParts s = kStageColour;
  const LogColourParts r = kResultColour;
  const LogColourParts p = kProblemColour;
  EXPECT_EQ(TerminalLogLine("abc", s.red, s.green, s.blue, true), "\x1b[1;34mabc\x1b[0m\n");
  EXPECT_EQ(TerminalLogLine("abc", r.red, r.green, r.blue, true), "abc\n");
  EXPECT_EQ(TerminalLogLine("abc", p.red, p.green, p.blue, false), "abc\n");
}

TEST(TerminalTextTest, CutToColumnsCountsWideCharactersTwiceAndNeverSplitsOne) {
  const std::string mixed =
      "ab\xE8\xA1\xA8"
      "c";  // a b 表 c: 5 columns
  EXPECT_EQ(CutToColumns(mixed, 10), mixed);
  EXPECT_EQ(CutToColumns(mixed, 5), mixed);
  EXPECT_EQ(CutToColumns(mixed, 4), mixed.substr(0, 5));
  EXPECT_EQ(CutToColumns(mixed, 3), "ab");  // half of 表 does not fit
  EXPECT_EQ(CutToColumns(mixed, 0), "");
  EXPECT_EQ(CutToColumns("\xEF\xBD\xB1"
                         "x",
                         1),
            "\xEF\xBD\xB1");                     // half-width katakana: 1 column
  EXPECT_EQ(CutToColumns("a\xE8", 5), "a\xE8");  // a cut-off sequence stays whole
}

TEST(TerminalTextTest, TextIsUtf8AndControlBytesCannotReachTheTerminal) {
  EXPECT_EQ(TerminalLogLine("\x95\x5C", 0, 0, 0, false), "\xE8\xA1\xA8\n");  // 表
  EXPECT_EQ(TerminalLogLine("a\x1b[2Jb\nc\td", 0, 0, 0, false), "a\\x1B[2Jb\\x0Ac\td\n");
  EXPECT_EQ(TerminalText("x\x07y\x7F"), "x\\x07y\\x7F");
}

// Appended, a line is the one TerminalLogLine gives, after what was there:
// plain ASCII, tabs, control bytes, DEL, CP932, in and out of colour.
TEST(TerminalTextTest, AppendedLogLineIsTheLogLine) {
  const char* texts[] = {
      "00:[se001.ogg(00001)] category(01) ", "",   "a\tb", "a\x1b[2Jb", "x\x7F", "\x95\x5C",
      "*** se\\\x8E\xC0\x8Ds ***",           "~ }"};
  const LogColourParts colours[] = {kStageColour, kResultColour, kProblemColour};
  for (const char* text : texts) {
    for (const LogColourParts& c : colours) {
      for (bool colour : {false, true}) {
        std::string out = "held\n";
        AppendTerminalLogLine(&out, text, c.red, c.green, c.blue, colour);
        EXPECT_EQ(out, "held\n" + TerminalLogLine(text, c.red, c.green, c.blue, colour))
            << text << " " << colour;
      }
    }
  }
}

TEST(TerminalTextTest, ProgressBarIsClamped) {
  EXPECT_EQ(TerminalProgressLine(50, "se\\a.ogg", "sndA.qpk"),
            "[############............] 50%  se\\a.ogg -> sndA.qpk");
  EXPECT_EQ(TerminalProgressLine(150, "", "").substr(0, 31), "[########################] 100%");
  EXPECT_EQ(TerminalProgressLine(-5, "", "").substr(0, 29), "[........................] 0%");
}

}  // namespace
