#pragma once

#include <string>
#include <vector>

// The program's command line, as the program's CP932 text.
namespace platform {

enum class ArgumentsResult {
  kNone,           // no arguments after the program's name (or only empty ones)
  kText,           // `*cp932` holds them
  kUnconvertible,  // they name no CP932 text; `*shown` holds them for a message
};
// The arguments after the program's name, joined by single spaces (on
// Windows the command line after the name as it is, without the blanks at
// its end, which cmd leaves before a redirection or a pipe). On
// kText the CP932 text names the very same path again (the rules of
// SystemTextToCp932). On kUnconvertible `*shown` is the text with every
// byte outside printable ASCII written as \xNN. `argc` and `argv` are
// main's; a backend may read the command line from the system instead.
ArgumentsResult ReadArguments(int argc, char** argv, std::string* cp932, std::string* shown);

// One argument of the command line, as the program's CP932 text: the
// argument itself, and the command line's text from its start to the end,
// as the platform hands it over (the text a path after the options is
// taken from).
struct CommandArgument {
  std::string word;
  std::string rest;
};
// The arguments after the program's name one by one, each whole: POSIX
// hands them over one by one (`rest` is argv[i..] joined by single
// spaces); Windows hands over one line, cut by SplitCommandLine (`rest` is
// the line's own text from the argument on, quotes and blanks as typed).
// The results as for ReadArguments, for the whole text.
ArgumentsResult ReadCommandArguments(int argc, char** argv, std::vector<CommandArgument>* arguments,
                                     std::string* shown);

// Cuts CP932 command-line text into arguments by the rules the Windows C
// library uses: blanks end one outside double quotes; 2n backslashes before
// a quote give n and the quote opens or closes quoting, 2n+1 give n and a
// literal quote; other backslashes are literal. A double-byte character is
// stepped over whole, so its second byte is never a backslash here.
std::vector<CommandArgument> SplitCommandLine(const std::string& text);

// The arguments after the program's name one by one, as UTF-8 text (the
// text of the console operations), for a program that takes options and
// several paths; each path is then taken to CP932 with SystemTextToCp932.
// `argc` and `argv` are main's; a backend may read them from the system.
std::vector<std::string> ReadArgumentList(int argc, char** argv);

// True when `text` (the text after the program's name) is the system's own
// way of asking a console program for help: "/?" on Windows, also with
// blanks after it; nothing on POSIX, where it is a path.
bool IsSystemHelpRequest(const std::string& text);

}  // namespace platform
