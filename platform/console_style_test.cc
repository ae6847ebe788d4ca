/*
 * Runs the style choice over a table of made-up console answers, so no real console is needed.
 * Style and restore flag are checked apart because neither follows from the other: kAttributes
 * appears both with and without a restore.
 */
#include "platform/console_style.h"

#include <gtest/gtest.h>

namespace {

using platform::ConsoleModeAnswers;
using platform::ConsoleStyle;

// What the console answered -> the style and whether its mode is put back.
TEST(ConsoleStyleTest, TableOfAnswers) {
  const struct {
    const char* what;
    // The rows fill this by position: console, had_escapes, set_accepted, escapes_after.
    // Reordering those fields would change what the rows mean and still compile.
    ConsoleModeAnswers answers;
    bool refused;
    ConsoleStyle style;
    bool restore;
  } cases[] = {
      {"no console (a file, a pipe)",
       {false, false, false, false},
       false,
       ConsoleStyle::kPlain,
       false},
      {"processing already on", {true, true, false, false}, false, ConsoleStyle::kEscapes, false},
      {"switched on", {true, false, true, true}, false, ConsoleStyle::kEscapes, true},
      {"refused (before Windows 10)",
       {true, false, false, false},
       false,
       ConsoleStyle::kAttributes,
       false},
      {"accepted but not taken",
       {true, false, true, false},
       false,
       ConsoleStyle::kAttributes,
       true},
      {"TERM=dumb on a console", {true, false, false, false}, true, ConsoleStyle::kPlain, false},
      {"TERM=dumb, processing on", {true, true, false, false}, true, ConsoleStyle::kPlain, false},
      {"TERM=dumb, no console", {false, false, false, false}, true, ConsoleStyle::kPlain, false},
  };
  for (const auto& c : cases) {
    const platform::ConsoleStyleChoice choice = platform::ChooseConsoleStyle(c.answers, c.refused);
    // EXPECT, not ASSERT: a failing row is named and the rows after it still run.
    EXPECT_EQ(choice.style, c.style) << c.what;
    EXPECT_EQ(choice.restore_mode, c.restore) << c.what;
  }
}

}  // namespace
