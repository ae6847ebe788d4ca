#pragma once

#include <string>

// What the terminal display writes, kept apart from the writing so that it
// can be checked without a terminal.

// The escape sequence that shows a log colour (red + green * 256 + blue *
// 65536, each part taken modulo 256) in the terminal's own palette, so that
// it reads on dark and light backgrounds alike: a part of 128 or more counts
// as lit; no part or every part lit (near black, grey, white) gives the
// terminal's default foreground (empty text); any other mix gives that
// basic colour in bold (the stage colour is bold blue, the problem colour
// bold red; ui/log_kind.h).
std::string TerminalColour(int red, int green, int blue);
// The basic colour of the same rule, for a console that colours by text
// attributes: bit 0 red, bit 1 green, bit 2 blue; 0 for the default
// foreground (where TerminalColour is empty).
int TerminalBasicColour(int red, int green, int blue);

// One log line: the CP932 text in UTF-8 with control bytes shown as \xNN,
// in its terminal colour when `colour`, then a line feed.
std::string TerminalLogLine(const char* cp932_text, int red, int green, int blue, bool colour);
// The same line appended to `out`, without a copy of its own when the text
// is plain printable ASCII (as most log lines are).
void AppendTerminalLogLine(std::string* out, const char* cp932_text, int red, int green, int blue,
                           bool colour);

// A title or status text: UTF-8, control bytes shown as \xNN.
std::string TerminalText(const char* cp932_text);

// The status line of a running link: a bar with the percentage (clamped to
// 0 to 100), then the file and the volume being written.
std::string TerminalProgressLine(int percent, const char* file, const char* volume);

// The longest start of the UTF-8 `text` that fits `columns` terminal
// columns, cut between characters; wide (East Asian) characters take two
// columns. `columns` of 0 or less gives the empty text.
std::string CutToColumns(const std::string& text, int columns);
