// The program entry: leading options, then the path of the link script (the
// remaining arguments joined by single spaces).
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_options.h"
#include "app/version.h"
#include "base/error_report.h"
#include "platform/console.h"
#include "platform/text_encoding.h"

namespace {

const char kUsage[] = "usage: sonbinder [options] path/to/Dir.hed\n";

int ExitCodeFor(StepResult result) {
  switch (result) {
    case StepResult::kDone:
      return kExitSuccess;
    case StepResult::kFailed:
      return kExitFailed;
    case StepResult::kClosed:
      return kExitClosed;
  }
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ProgramOptions options;
  std::string error;
  if (!ParseProgramOptions(args, &options, &error)) {
    platform::WriteStderr("sonbinder: " + error + "\n" + kUsage);
    return kExitCannotStart;
  }
  if (options.help) {
    platform::WriteStdout(std::string(kUsage) + "\n" + kOptionsHelp + kHelpText);
    return kExitSuccess;
  }
  if (options.version) {
    platform::WriteStdout(std::string("sonbinder ") + kVersion + "\n");
    return kExitSuccess;
  }
  const std::string& text = options.path;
  if (text.empty()) {
    platform::WriteStderr(kUsage);
    return kExitCannotStart;
  }

  // The command line arrives as UTF-8; the program's text is CP932, and it
  // must name the same path again.
  std::string cp932;
  if (!platform::SystemTextToCp932(text, &cp932)) {
    ErrorBox("[%s]パスをShift_JISに変換できません", platform::EscapeNonAscii(text).c_str());
    return kExitCannotStart;
  }
  int code;
  {
    CApp app;
    // The summary by default only where someone watches: a terminal.
    app.SetReporting(options.quiet,
                     options.verbose || (!options.quiet && platform::StderrIsTerminal()));
    if (!app.Init(CString(cp932.c_str()))) {
      code = kExitCannotStart;
    } else {
      code = ExitCodeFor(options.check ? app.Check() : app.Run());
    }
  }
  return code;
}
