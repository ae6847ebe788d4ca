// The program entry: the arguments after the program name, joined by single
// spaces, are the path of the link script.
#include <string>

#include "app/app.h"
#include "app/version.h"
#include "base/error_report.h"
#include "platform/console.h"
#include "platform/file_size_limit.h"
#include "platform/text_encoding.h"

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
  // A write past `ulimit -f` is a failed write that the run reports and
  // cleans up after, not the end of the program.
  platform::FailWritesPastFileSizeLimit();
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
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
    if (!app.Init(CString(cp932.c_str()))) {
      code = kExitCannotStart;
    } else {
      code = ExitCodeFor(app.Run());
    }
  }
  return code;
}
