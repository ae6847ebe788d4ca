#pragma once

#include <string>

// What the terminal display writes, kept apart from the writing so that it
// can be checked without a terminal.

// One log line: the CP932 text in UTF-8 with control bytes shown as \xNN,
// in the 24-bit colour red + green * 256 + blue * 65536 (each part taken
// modulo 256) when `colour`, then a line feed.
std::string TerminalLogLine(const char* cp932_text, int red, int green, int blue, bool colour);

// A title or status text: UTF-8, control bytes shown as \xNN.
std::string TerminalText(const char* cp932_text);

// The status line of a running link: a bar with the percentage (clamped to
// 0 to 100), then the file and the volume being written.
std::string TerminalProgressLine(int percent, const char* file, const char* volume);
