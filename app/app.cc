#include "app/app.h"

#include <new>

#include "app/command_line.h"
#include "base/error_report.h"
#include "platform/file_system.h"
#include "ui/message_pump.h"

CApp::CApp() = default;

CApp::~CApp() {
  // The encoder client writes the timetables as it goes, and may report on
  // the window: the window goes last.
  encoder_.reset();
  table_writer_.reset();
  linker_.reset();
  script_.reset();
  window_.reset();
}

bool CApp::Init(const CString& command_line) {
  encoder_.reset(new (std::nothrow) COggEncoder);
  table_writer_.reset(new (std::nothrow) CTableWriter);
  linker_.reset(new (std::nothrow) CArchiveLinker);
  script_.reset(new (std::nothrow) CLinkScript);
  window_.reset(new (std::nothrow) COutputWindow);
  if (!encoder_ || !table_writer_ || !linker_ || !script_ || !window_) return false;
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
  StepResult result = RunSteps();
  // A window closed during the run ends it at once; otherwise the log stays
  // open until the user closes it.
  if (result != StepResult::kClosed) WaitUntilClosed();
  return result;
}

StepResult CApp::RunSteps() {
  if (!script_->Load(script_file_name_)) return StepResult::kFailed;
  if (!encoder_->Init(*script_)) return StepResult::kFailed;
  if (!linker_->Init(script_->GetLinkName(), window_.get())) return StepResult::kFailed;
  if (!table_writer_->Init(script_->GetLinkKind() == kLinkKindB, script_->GetLinkName())) {
    return StepResult::kFailed;
  }
  return StepResult::kDone;
}
