#include "app/app.h"

#include <new>

#include "app/command_line.h"
#include "base/error_report.h"
#include "platform/file_system.h"
#include "ui/message_pump.h"

CApp::CApp() = default;

CApp::~CApp() {
  script_.reset();
  window_.reset();
}

bool CApp::Init(const CString& command_line) {
  script_.reset(new (std::nothrow) CLinkScript);
  window_.reset(new (std::nothrow) COutputWindow);
  if (!script_ || !window_) return false;
  if (!window_->Create()) return ErrorBox("Windowの生成に失敗しました。");
  return ParseCommandLine(command_line);
}

bool CApp::ParseCommandLine(const CString& command_line) {
  ScriptLocation location;
  if (SplitScriptPath(command_line, &location) != CommandLineResult::kOk) return false;
  script_file_name_ = location.file_name;
  if (location.folder.GetLength() > 0 &&
      !platform::ChangeCurrentFolder(location.folder.GetText())) {
    return ErrorBox("カレントディレクトリの移動に失敗しました");
  }
  return true;
}

StepResult CApp::Run() {
  StepResult result = StepResult::kFailed;
  if (script_->Load(script_file_name_)) {
    result = StepResult::kDone;
  }
  WaitUntilClosed();
  return result;
}
