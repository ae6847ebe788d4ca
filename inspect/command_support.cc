/*
 * Messages and checks the subcommands share. Messages go to standard error, each built whole and
 * written in one call, and a failure comes back as false or an exit code that the caller can
 * return at once.
 */
#include "inspect/command_support.h"

#include "inspect/command.h"
#include "platform/console.h"
#include "platform/http_client.h"
#include "platform/text_encoding.h"

bool ArgumentPath(const std::string& argument, std::string* cp932) {
  if (platform::SystemTextToCp932(argument, cp932)) return true;
  PrintError(platform::EscapeControlBytes(platform::RedactUrl(argument), false) +
             ": this path has no Shift_JIS form that names the same file");
  return false;
}

void PrintError(const std::string& text) {
  platform::WriteStderr("sonbinder-inspect: " + text + "\n");
}

void PrintProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& line : problems) text += line + "\n";
  platform::WriteStderr(text);
}

int UsageError(const char* command, const std::string& text) {
  PrintError(std::string(command) + ": " + text + " (see: sonbinder-inspect " + command +
             " --help)");
  return kExitUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
  // The scan does not tell options from their values, so `-o --help` asks for help too.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}
