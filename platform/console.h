#pragma once

#include <string>

// The terminal the program runs in: its standard streams, its title, and the
// requests by which the user closes it. Text handed in here is UTF-8.
namespace platform {

// Makes sure standard input, output and error are open, on the null device
// where one is not, so that no file the program opens later takes one of
// their places (and gets the log written into it). Call first thing in
// main. On Windows, where files are handles apart from the standard ones,
// there is nothing to do: a missing console handle is left missing and
// writes to it are dropped.
void EnsureStandardStreams();

bool StdinIsTerminal();
bool StdoutIsTerminal();
bool StderrIsTerminal();
// True when the NO_COLOR environment variable is set (to anything).
bool ColourDisabled();
// False when TERM is unset, empty or "dumb": such a terminal gets no escape
// sequences at all (no colour, no title, no status line). On Windows: one
// of the two output streams takes them (StdoutStyle, StderrStyle).
bool TerminalTakesEscapes();

// How a standard stream shows the log's colours, the title and the status
// line.
enum class ConsoleStyle {
  kPlain,       // no terminal, or one that takes nothing (TERM=dumb): text only
  kEscapes,     // escape sequences: colours, the title, the status line
  kAttributes,  // a Windows console that reads no escape sequences (before
                // Windows 10, some consoles): colours through the console's
                // text attributes; no title, no status line
};
// Decided once per stream, at the first call. On Windows this switches the
// console's virtual-terminal processing on where it is off, and the mode
// it changed is put back when the program ends (also when a second
// interrupt ends it at once).
ConsoleStyle StdoutStyle();
ConsoleStyle StderrStyle();
// Writes `text` to standard output in the basic colour `colour` (bit 0 red,
// bit 1 green, bit 2 blue, bright; 0: as the console shows text) through
// the console's text attributes, which are put back after it. Where
// standard output is not kAttributes: WriteStdout.
void WriteStdoutInColour(const std::string& text, int colour);
// The width of the terminal on standard error in columns, 0 when unknown.
// Measured again after every SIGWINCH once WatchTerminalSize was called.
int StderrColumns();
void WatchTerminalSize();

void WriteStdout(const std::string& text);
void WriteStderr(const std::string& text);
// `hook` (null: none) runs at the start of every WriteStderr, so that text a
// caller holds back for standard output goes out before anything on
// standard error.
void SetBeforeStderrWrite(void (*hook)());
// Blocks until the user presses Enter (or standard input ends).
void WaitForEnter();

// Makes the user's requests to close the program arrive as the close
// request below; a second one, while the first is still pending, ends the
// program at once with `forced_exit_code`.
void InstallCloseHandlers(int forced_exit_code);
// The text (UTF-8, at most 511 bytes kept) written to the error stream when
// a second close request ends the program at once; nothing until set.
void SetForcedExitText(const std::string& text);
// True once for every close request received since the last call.
bool TakeCloseRequest();

}  // namespace platform
