// The output window as the program window: the log goes into the pane, the
// title into the window's caption.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <chrono>
#include <new>
#include <string>

#include "base/error_report.h"
#include "platform/console.h"
#include "platform/end_request.h"
#include "platform/notice.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "ui/log_line.h"
#include "ui/output_window.h"
#include "ui/output_window_frame.h"
#include "ui/script_choice.h"
#include "ui/window_place.h"

namespace {

// The window whose log keeps the text of every message box.
COutputWindow* g_echo_window = nullptr;

// A message box's text as red lines at the end of the log, one per line.
void EchoToLog(const char* text) {
  if (g_echo_window == nullptr) return;
  const std::string lines = text != nullptr ? text : "";
  size_t start = 0;
  do {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    g_echo_window->Print(lines.substr(start, end - start).c_str(), kProblemColour.red,
                         kProblemColour.green, kProblemColour.blue);
    start = end + 1;
  } while (start < lines.size());
}

// The details of problems (ProblemDetail): red lines, without a box.
void DetailToLog(const char* text) {
  if (g_echo_window != nullptr) PrintLine(*g_echo_window, text, LogKind::kProblem);
}

}  // namespace

COutputWindow::COutputWindow() = default;

COutputWindow::~COutputWindow() {
  if (g_echo_window == this) {
    SetErrorEcho(nullptr);
    SetProblemDetailLog(nullptr);
    g_echo_window = nullptr;
  }
  delete frame_;
}

// A window closes at the next pump, however many close requests came.
bool COutputWindow::Create(int) {
  if (frame_ != nullptr) return created_;
  frame_ = new (std::nothrow) COutputWindowFrame;
  if (frame_ == nullptr) return false;
  created_ = frame_->Create(::GetModuleHandleW(nullptr));
  if (created_) {
    g_echo_window = this;
    SetErrorEcho(EchoToLog);
    SetProblemDetailLog(DetailToLog);
  }
  return created_;
}

void COutputWindow::Print(const char* text, int red, int green, int blue) {
  if (frame_ == nullptr) return;
  // Quiet keeps the problem lines only.
  if (quiet_ && LogKindOfColour(red, green, blue) != LogKind::kProblem) return;
  frame_->pane().AddLine(CString(text), red, green, blue);
}

void COutputWindow::SetTitle(const char* text) {
  if (frame_ == nullptr || !frame_->Exists()) return;
  std::wstring wide;
  if (!platform::Cp932ToWide(text != nullptr ? text : "", &wide)) return;
  frame_->ShowTitle(wide, false);
}

// The window has no status line: its title carries the stage of the run
// (the row and its file count) and the link's progress.
void COutputWindow::SetStatus(const char* text) { SetTitle(text); }

// The title adds the share of the row's files done; the taskbar button
// shows it too.
void COutputWindow::SetFileStatus(const char* text, int done, int total) {
  if (frame_ == nullptr || !frame_->Exists()) return;
  CString title(text != nullptr ? text : "");
  if (total > 0) {
    CString share;
    share.Format(" (%d%%)", static_cast<int>(static_cast<int64_t>(done) * 100 / total));
    title += share;
  }
  std::wstring wide;
  if (!platform::Cp932ToWide(title.GetText(), &wide)) return;
  frame_->SetTaskbar(TaskbarForFiles(done, total));
  frame_->ShowTitle(wide, false);
}

// The link's title ("sonBinder[58:file:volume]") has come with SetTitle
// just before: the taskbar button shows the share with it.
void COutputWindow::SetProgress(int percent, const char*, const char*) {
  if (frame_ == nullptr || !frame_->Exists()) return;
  frame_->SetTaskbar(TaskbarForLink(percent));
  frame_->ShowTitle(frame_->title(), false);
}

void COutputWindow::ClearProgress() {}

void COutputWindow::ShowSummary(const char* text) {
  if (frame_ == nullptr) return;
  const std::string lines = text != nullptr ? text : "";
  if (!frame_->Exists()) {
    platform::WriteStderr(
        platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(lines), true));
    return;
  }
  // One log line per line of the summary, near black like the result lines.
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    frame_->pane().AddLine(CString(lines.substr(start, end - start).c_str()), kResultColour.red,
                           kResultColour.green, kResultColour.blue);
    start = end + 1;
  }
}

void COutputWindow::ShowNotice(const char* text) {
  ReportNotice("%s", text != nullptr ? text : "");
  if (frame_ != nullptr && frame_->Exists()) {
    frame_->pane().AddLine(CString(text != nullptr ? text : ""), kStageColour.red,
                           kStageColour.green, kStageColour.blue);
  }
}

bool COutputWindow::ShowsStatus() const { return true; }

void COutputWindow::FlushLog() {}  // every line is in the pane as it is printed

void COutputWindow::Close() {
  if (frame_ != nullptr && frame_->Exists()) ::SendMessageW(frame_->GetHandle(), WM_CLOSE, 0, 0);
  closed_ = true;
}

bool COutputWindow::ShowsSummaryInLog() const { return true; }

void COutputWindow::SetReportPage(const char* path) {
  if (frame_ != nullptr) frame_->SetReportPage(path != nullptr ? path : "");
}

void COutputWindow::BeginRun() {
  if (frame_ == nullptr) return;
  // A window that runs all day keeps the newest runs' lines only.
  frame_->pane().StartRun();
  frame_->SetRunning(true);
  frame_->ShowTaskbar(TaskbarAtStart());
}

void COutputWindow::EndRun(const char* title, StepResult result) {
  if (frame_ == nullptr || !frame_->Exists()) return;
  std::wstring wide;
  if (platform::Cp932ToWide(title != nullptr ? title : "", &wide)) frame_->ShowTitle(wide, true);
  frame_->ShowOutcome(result);
  frame_->SetRunning(false);
}

bool COutputWindow::TakeRunRequest(std::string* script_path, RunKind* kind) {
  RunKind taken = RunKind::kRun;
  if (frame_ == nullptr || !frame_->Exists() || !frame_->TakeRunRequest(script_path, &taken)) {
    return false;
  }
  if (kind != nullptr) *kind = taken;
  return true;
}
