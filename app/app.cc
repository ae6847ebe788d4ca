#include "app/app.h"

#include <cstdint>
#include <new>

#include "app/command_line.h"
#include "base/error_report.h"
#include "platform/file_system.h"
#include "ui/message_pump.h"

CApp::CApp() = default;

CApp::~CApp() {
  jobs_.clear();  // the jobs hold references to everything below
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
  if (!window_->Create(kExitClosed)) return ErrorBox("Windowの生成に失敗しました。");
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
  const CString link_name = script_->GetLinkName();
  if (!linker_->Init(link_name, window_.get())) return StepResult::kFailed;
  const LinkKind kind = script_->GetLinkKind();
  if (!table_writer_->Init(kind == kLinkKindB, link_name)) return StepResult::kFailed;

  for (int i = 0; i < script_->GetCount(); ++i) {
    if (!PumpMessages()) return StepResult::kClosed;
    std::unique_ptr<CCategoryJob> job(
        new (std::nothrow) CCategoryJob(*linker_, *encoder_, *table_writer_, *script_->GetEntry(i),
                                        *window_, kind, encoding_threads_));
    if (!job) {
      ErrorBox("メモリが足りません(CApp::Run())");
      return StepResult::kFailed;
    }
    jobs_.push_back(std::move(job));
  }
  for (const std::unique_ptr<CCategoryJob>& job : jobs_) {
    if (!PumpMessages()) return StepResult::kClosed;
    const StepResult result = job->Run();
    if (result != StepResult::kDone) return result;  // a closed window ends the run at once
  }

  const int32_t highest_link = linker_->GetLinkCount();
  if (!table_writer_->WriteAndCompile(highest_link)) return StepResult::kFailed;
  // A script without rows registers nothing: there are no volumes to write,
  // which is not a failure of the linker.
  if (highest_link > 0) {
    const StepResult linked = linker_->Link();
    if (linked != StepResult::kDone) return linked;
  }
  window_->Print("*** リンク終了 ***", 32, 32, 224);
  return StepResult::kDone;
}
