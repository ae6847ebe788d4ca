// The program on a terminal (a pseudo-terminal for all three streams): the
// colour mapping, TERM handling, the title stack and the status line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using test_support::TempFolder;

std::string Utf8(const char* cp932) { return platform::Cp932ToUtf8ForDisplay(cp932); }

struct TerminalRun {
  int exit_code = -1;
  std::string seen;  // everything written to the terminal, in order
};

// Runs the program with `args` on a terminal `columns` wide. `term` is the
// TERM value, or null to run without TERM; NO_COLOR is set when `no_colour`.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const char* term,
                          bool no_colour = false, int columns = 80) {
  TerminalRun run;
  std::string program = test_support::BinFolder() + "sonbinder";
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    if (term != nullptr) {
      setenv("TERM", term, 1);
    } else {
      unsetenv("TERM");
    }
    if (no_colour) {
      setenv("NO_COLOR", "1", 1);
    } else {
      unsetenv("NO_COLOR");
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // A program that waits for input it will never get fails here, after
  // 20 seconds, instead of hanging the test.
  char buf[4096];
  for (;;) {
    struct pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) {
      kill(child, SIGKILL);
      run.seen += "<no more output: killed>";
      break;
    }
    ssize_t n = read(terminal, buf, sizeof(buf));
    if (n <= 0) break;
    run.seen.append(buf, static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A W project with one good file in se\ (drive a, wav) and, when `broken`,
// a second row whose only file breaks the rate rule.
void WriteProject(const TempFolder& dir, bool broken, const std::string& folder = "se") {
  ASSERT_EQ(mkdir((dir.path() + folder).c_str(), 0777), 0);
  wave_builder::Format mono;
  mono.channels = 1;
  dir.Write(folder + "/se001.wav", wave_builder::PcmWave(mono, std::string(200, '\0')));
  std::string script =
      "\"#SonBinder\" \"seWA.QPK\"\r\n\"a\", 1, \"" + folder + "\\\", \"wav\", 0, 0\r\n";
  if (broken) {
    ASSERT_EQ(mkdir((dir.path() + "bad").c_str(), 0777), 0);
    wave_builder::Format odd_rate;
    odd_rate.rate = 32000;
    dir.Write("bad/bad002.wav", wave_builder::PcmWave(odd_rate, std::string(200, '\0')));
    script += "\"b\", 2, \"bad\\\", \"wav\", 0, 0\r\n";
  }
  std::string cp932;  // the script is Shift_JIS; the folder on disk is UTF-8
  ASSERT_TRUE(platform::Utf8ToCp932(script, &cp932));
  dir.Write("Dir.hed", cp932);
}

TEST(TerminalTest, StageResultAndProblemLinesUseTheTerminalsOwnColours) {
  TempFolder dir;
  WriteProject(dir, true);
  TerminalRun run = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm");
  EXPECT_EQ(run.exit_code, 1);
  // Stage lines bold blue, the result line in the default foreground (no
  // colour of its own), the problem line bold red.
  EXPECT_NE(run.seen.find("\x1b[1;34m" + Utf8("*** se\\実行開始 ***") + "\x1b[0m\r\n"),
            std::string::npos)
      << run.seen;
  const std::string result = "00:[se001.wav(00001)] category(01) \r\n";
  const size_t at = run.seen.find(result);
  ASSERT_NE(at, std::string::npos) << run.seen;
  EXPECT_NE(run.seen.substr(0, at).rfind("\x1b[2K"), std::string::npos);  // after the status erase
  EXPECT_EQ(run.seen.substr(at - 4, 4).find("m"), std::string::npos) << run.seen.substr(at - 8, 8);
  EXPECT_NE(
      run.seen.find("\x1b[1;31m" + Utf8("[bad\\bad002.wav]22050Hz または 44100Hzではありません") +
                    "\x1b[0m\r\n"),
      std::string::npos)
      << run.seen;
  EXPECT_EQ(run.seen.find("\x1b[38;2;"), std::string::npos);  // no fixed 24-bit colours
}

TEST(TerminalTest, NoColorKeepsTitleAndStatusButDropsColours) {
  TempFolder dir;
  WriteProject(dir, false);
  TerminalRun run = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm", true);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.seen.find(Utf8("*** リンク終了 ***") + "\r\n"), std::string::npos) << run.seen;
  EXPECT_EQ(run.seen.find("\x1b[1;3"), std::string::npos) << run.seen;
  EXPECT_NE(run.seen.find("\x1b[22;0t"), std::string::npos);
  // Not a terminal at all: the log alone, no escape codes.
  test_support::ProgramRun piped = test_support::RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(piped.out, Utf8("*** se\\実行開始 ***") + "\n00:[se001.wav(00001)] category(01) \n" +
                           Utf8("*** Link実行中 ***") + "\n" + Utf8("*** リンク終了 ***") + "\n");
  EXPECT_EQ(piped.err, "");
}

// A dumb terminal, or none named, gets no escape sequence at all: no
// colour, no title, no status line. The log itself is unchanged.
TEST(TerminalTest, DumbOrUnnamedTerminalGetsNoEscapes) {
  TempFolder dir;
  WriteProject(dir, false);
  for (const char* term : {"dumb", "", static_cast<const char*>(nullptr)}) {
    TerminalRun run = RunOnTerminal({dir.path() + "Dir.hed"}, term);
    const std::string name = term == nullptr ? "(unset)" : term;
    EXPECT_EQ(run.exit_code, 0) << name;
    EXPECT_EQ(run.seen.find('\x1b'), std::string::npos) << name << ": " << run.seen;
    EXPECT_EQ(run.seen.find('\r' + std::string("s")), std::string::npos)
        << name;  // no status redraw
    EXPECT_NE(run.seen.find(Utf8("*** se\\実行開始 ***") + "\r\n" +
                            "00:[se001.wav(00001)] category(01) \r\n"),
              std::string::npos)
        << name << ": " << run.seen;
  }
}

// The title is pushed on the terminal's title stack before anything else
// is written and popped as the last thing, whatever the run's outcome.
TEST(TerminalTest, TitleIsSavedFirstAndRestoredLast) {
  for (bool broken : {false, true}) {
    TempFolder dir;
    WriteProject(dir, broken);
    TerminalRun run = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm-256color");
    EXPECT_EQ(run.exit_code, broken ? 1 : 0);
    EXPECT_EQ(run.seen.rfind("\x1b[22;0t", 0), 0u) << run.seen;
    const std::string pop = "\x1b[23;0t";
    ASSERT_GE(run.seen.size(), pop.size());
    EXPECT_EQ(run.seen.substr(run.seen.size() - pop.size()), pop) << run.seen;
  }
}

// Columns taken by UTF-8 text in which every non-ASCII character is wide
// (true of the Japanese used here).
int Columns(const std::string& text) {
  int columns = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    columns += length == 1 ? 1 : 2;
    i += length;
  }
  return columns;
}

// Every status text drawn: what follows each "erase line" sequence up to the
// next carriage return or escape, unless a line end follows (a log line).
std::vector<std::string> StatusTexts(const std::string& seen) {
  std::vector<std::string> texts;
  const std::string erase = "\r\x1b[2K";
  for (size_t at = seen.find(erase); at != std::string::npos; at = seen.find(erase, at + 1)) {
    size_t start = at + erase.size();
    size_t end = seen.find_first_of("\r\n\x1b", start);
    std::string text = seen.substr(start, end - start);
    const bool log_line = end != std::string::npos && seen.compare(end, 2, "\r\n") == 0;
    if (!text.empty() && !log_line) texts.push_back(text);
  }
  return texts;
}

// The status line shows the stage from the start (the script, then each
// file of each row), never wider than the terminal less one column.
TEST(TerminalTest, StatusLineShowsTheStageFromTheStartCutToTheWidth) {
  TempFolder dir;
  const std::string folder = "\xE9\x95\xB7\xE3\x81\x84\xE5\x90\x8D\xE5\x89\x8D_long_folder_name";
  WriteProject(dir, false, folder);  // 長い名前_long_folder_name
  TerminalRun wide = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm", false, 200);
  std::vector<std::string> texts = StatusTexts(wide.seen);
  ASSERT_GE(texts.size(), 2u) << wide.seen;
  EXPECT_EQ(texts[0], "sonBinder: Dir.hed");  // before the first log line
  EXPECT_LT(wide.seen.find("sonBinder: Dir.hed"), wide.seen.find(Utf8("実行開始")));
  EXPECT_NE(wide.seen.find("sonBinder: " + folder + "\\ 1/1 se001.wav"), std::string::npos)
      << wide.seen;

  for (int columns : {12, 25, 31}) {
    TerminalRun narrow = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm", false, columns);
    EXPECT_EQ(narrow.exit_code, 0);
    std::vector<std::string> cut = StatusTexts(narrow.seen);
    ASSERT_FALSE(cut.empty()) << columns;
    bool some_cut = false;
    for (const std::string& text : cut) {
      EXPECT_LE(Columns(text), columns - 1) << columns << ": " << text;
      if (Columns(text) >= columns - 2) some_cut = true;
    }
    EXPECT_TRUE(some_cut) << columns;  // the file status is longer than any of these widths
  }
}

// On a terminal the summary follows the run by itself (not with --quiet),
// and a check-only run lists its problems without waiting for Enter.
TEST(TerminalTest, SummaryOnATerminalAndCheckNeverWaits) {
  TempFolder dir;
  WriteProject(dir, false);
  TerminalRun run = RunOnTerminal({dir.path() + "Dir.hed"}, "xterm");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.seen.find("sonBinder: summary\r\n  row se\\ (wav): 1 checked, 1 stored\r\n"),
            std::string::npos)
      << run.seen;
  TerminalRun quiet = RunOnTerminal({"--quiet", dir.path() + "Dir.hed"}, "xterm");
  EXPECT_EQ(quiet.seen.find("summary"), std::string::npos) << quiet.seen;
  EXPECT_EQ(quiet.seen.find("00:[se001.wav"), std::string::npos) << quiet.seen;

  dir.Write("se/se002.wav", "RIFF");  // a message box in a real run, which waits for Enter
  dir.Write("se/se003.wav", "RIF");
  TerminalRun check = RunOnTerminal({"--check", dir.path() + "Dir.hed"}, "xterm");
  EXPECT_EQ(check.exit_code, 1) << check.seen;
  EXPECT_NE(check.seen.find(Utf8("[se\\se002.wav] WAVEフォーマットではありません") + "\r\n" +
                            Utf8("[se\\se003.wav] RIFFフォーマットではありません") + "\r\n"),
            std::string::npos)
      << check.seen;
}

// While an "ogg" row encodes, the status follows every file: the files
// done and the file in hand, also when the encoding never makes the row
// wait (the one encoder of --jobs 1 encodes on the program's thread).
TEST(TerminalTest, StatusLineFollowsEveryFileOfAnEncodedRow) {
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    TempFolder dir;
    ASSERT_EQ(mkdir((dir.path() + "se").c_str(), 0777), 0);
    wave_builder::Format mono;
    mono.channels = 1;
    for (int i = 1; i <= 5; ++i) {
      dir.Write("se/se00" + std::to_string(i) + ".wav",
                wave_builder::PcmWave(mono, std::string(8820, static_cast<char>(i * 16))));
    }
    dir.Write("Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n");
    TerminalRun run = RunOnTerminal({"--jobs", jobs, dir.path() + "Dir.hed"}, "xterm", false, 200);
    ASSERT_EQ(run.exit_code, 0) << run.seen;
    std::vector<std::string> texts = StatusTexts(run.seen);
    // Before the last file is read, the four before it are done with one
    // encoder; with two, as many as the threads that may still hold files
    // (the status then names the one the row waits for).
    const int at_least_done = 5 - std::atoi(jobs);
    bool last_shown = false;
    for (const std::string& text : texts) {
      for (int done = at_least_done; done <= 5; ++done) {
        if (text.rfind("sonBinder: se\\ " + std::to_string(done) + "/5 ", 0) == 0) {
          last_shown = true;
        }
      }
    }
    EXPECT_TRUE(last_shown) << run.seen;
    if (std::string(jobs) == "1") {
      for (int done = 1; done <= 4; ++done) {
        const std::string text = "sonBinder: se\\ " + std::to_string(done) + "/5 se00" +
                                 std::to_string(done + 1) + ".wav";
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << run.seen;
      }
    }
  }
}

}  // namespace
