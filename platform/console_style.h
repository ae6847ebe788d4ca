#pragma once

#include "platform/console.h"

// The choice of a console stream's style from what the console answered,
// apart from asking it, so that every answer can be tried without one.
namespace platform {

// What one stream answered (Windows: GetConsoleMode; where that mode lacks
// virtual-terminal processing, SetConsoleMode with it, and GetConsoleMode
// again). A console is asked to change only when it is a console, lacks
// the processing and escapes are not refused.
struct ConsoleModeAnswers {
  bool console = false;        // the stream's mode could be read
  bool had_escapes = false;    // that mode had virtual-terminal processing
  bool set_accepted = false;   // the mode with it was accepted
  bool escapes_after = false;  // the mode read back after that has it
};

struct ConsoleStyleChoice {
  ConsoleStyle style = ConsoleStyle::kPlain;
  bool restore_mode = false;  // the program changed the mode: put it back at the end
};

// The style for `answers`: no console is plain; `escapes_refused` (TERM set
// to "dumb" or to nothing) is plain; processing that was on, or that was
// switched on and reads back on, is kEscapes; a console that refused it,
// or accepted it without taking it, is kAttributes, which writes no escape
// sequence at all. A mode that was accepted is put back, taken or not.
ConsoleStyleChoice ChooseConsoleStyle(const ConsoleModeAnswers& answers, bool escapes_refused);

}  // namespace platform
