// The program entry: the arguments after the program name, joined by single
// spaces, are the path of the link script.
#include <string>
#include <vector>

#include "app/app.h"
#include "app/jobs_option.h"
#include "app/version.h"
#include "base/error_report.h"
#include "platform/console.h"
#include "platform/text_encoding.h"
#include "platform/threads.h"

namespace {

const char kUsage[] = "usage: sonbinder path/to/Dir.hed\n";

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
  // "--jobs N" before the path sets the number of encoding threads.
  int jobs = platform::ProcessorCount();
  if (TakeJobsOption(&args, &jobs) == JobsOption::kInvalid) {
    platform::WriteStderr("sonbinder: --jobs takes a number from 1 to " +
                          std::to_string(kMostJobs) + "\n" + kUsage);
    return kExitCannotStart;
  }
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  if (text == "--help") {
    platform::WriteStdout(std::string(kUsage) + kHelpText);
    return kExitSuccess;
  }
  if (text == "--version") {
    platform::WriteStdout(std::string("sonbinder ") + kVersion + "\n");
    return kExitSuccess;
  }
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
    app.SetEncodingThreads(jobs);
    if (!app.Init(CString(cp932.c_str()))) {
      code = kExitCannotStart;
    } else {
      code = ExitCodeFor(app.Run());
    }
  }
  return code;
}
