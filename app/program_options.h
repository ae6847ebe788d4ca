#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct ProgramOptions {
  bool help = false;     // -h, --help
  bool version = false;  // -V, --version
  bool check = false;    // --check: list every problem, write nothing
  bool verbose = false;  // --verbose: the summary also when standard error is no terminal
  bool quiet = false;    // --quiet: only problem lines and errors
  std::string path;      // the script path: the remaining arguments joined by single spaces
};

// Reads the arguments after the program name (UTF-8). Options are whole
// arguments, matched exactly, and only before the path: the first argument
// that is not an option, or everything after "--", starts the path, and no
// later argument is read as an option. An argument that begins with '-'
// and is no option is an error: false, with `error` naming it.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions* options,
                         std::string* error);

// The option lines of the usage text.
extern const char kOptionsHelp[];
