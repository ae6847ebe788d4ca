#pragma once

#include <string>
#include <vector>

// What the subcommands share: paths from the command line, messages, and
// the rule for options.

// The CP932 form of a command-line path; false, after a message, when the
// path has none (the program's file layer takes CP932 paths).
bool ArgumentPath(const std::string& argument, std::string* cp932);

// "sonbinder-inspect: text" on standard error.
void PrintError(const std::string& text);
// Every line of `problems` on standard error.
void PrintProblems(const std::vector<std::string>& problems);
// A usage error of subcommand `command`: the message, then a pointer to its
// --help. Answers kExitUsage.
int UsageError(const char* command, const std::string& text);
// True when `args` asks for help (`--help` or `-h` anywhere).
bool WantsHelp(const std::vector<std::string>& args);
