#pragma once

#include <string>
#include <vector>

// The subcommands of sonbinder-inspect. Each takes the arguments after its
// name (UTF-8, as the system gives them), writes its output and messages,
// and answers the exit code.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;  // a difference, damage or unreadable input, all shown
constexpr int kExitUsage = 2;     // the command line was not understood

struct Subcommand {
  const char* name;
  const char* summary;  // one line for the overall help
  const char* help;     // the text of `COMMAND --help`
  int (*run)(const std::vector<std::string>& args);
};

int RunList(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunVerify(const std::vector<std::string>& args);
int RunTable(const std::vector<std::string>& args);
int RunTimetable(const std::vector<std::string>& args);
int RunCache(const std::vector<std::string>& args);

extern const char kListHelp[];
extern const char kExtractHelp[];
extern const char kVerifyHelp[];
extern const char kTableHelp[];
extern const char kTimetableHelp[];
extern const char kCacheHelp[];
