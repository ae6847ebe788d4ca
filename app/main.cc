// The program entry: the arguments after the program name, joined by single
// spaces, are the path of the link script.
#include <string>

#include "app/app.h"
#include "app/jobs_option.h"
#include "app/version.h"
#include "base/error_report.h"
#include "platform/arguments.h"
#include "platform/console.h"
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
  std::string text;
  std::string shown;
  const platform::ArgumentsResult arguments = platform::ReadArguments(argc, argv, &text, &shown);
  if (arguments == platform::ArgumentsResult::kUnconvertible) {
    ErrorBox("[%s]パスをShift_JISに変換できません", shown.c_str());
    return kExitCannotStart;
  }
  if (text == "--help") {
    platform::WriteStdout(std::string(kUsage) + kHelpText);
    return kExitSuccess;
  }
  if (text == "--version") {
    platform::WriteStdout(std::string("sonbinder ") + kVersion + "\n");
    return kExitSuccess;
  }
  // "--jobs N" before the path sets the number of encoding threads.
  int jobs = platform::ProcessorCount();
  if (TakeJobsOption(&text, &jobs) == JobsOption::kInvalid) {
    platform::WriteStderr("sonbinder: --jobs takes a number from 1 to " +
                          std::to_string(kMostJobs) + "\n" + kUsage);
    return kExitCannotStart;
  }
  if (arguments == platform::ArgumentsResult::kNone || text.empty()) {
    platform::WriteStderr(kUsage);
    return kExitCannotStart;
  }

  int code;
  {
    CApp app;
    app.SetEncodingThreads(jobs);
    if (!app.Init(CString(text.c_str()))) {
      code = kExitCannotStart;
    } else {
      code = ExitCodeFor(app.Run());
    }
  }
  return code;
}
