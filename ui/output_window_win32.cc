// The output window as the program window: the log goes into the pane, the
// title into the window's caption.
#include <windows.h>

#include <new>
#include <string>

#include "base/error_report.h"
#include "platform/console.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "ui/log_line.h"
#include "ui/output_window.h"
#include "ui/output_window_frame.h"

COutputWindowFrame::COutputWindowFrame() = default;

COutputWindowFrame::~COutputWindowFrame() {
  if (Exists()) ::DestroyWindow(window_);
}

bool COutputWindowFrame::Create(InstanceHandle instance) {
  SetClassName(kClassName);
  SetCaption("sonBinder");
  class_description_.background = nullptr;
  class_description_.icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  RECT desktop = {};
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  left_ = 290;
  top_ = 0;
  width_ = 400;
  height_ = desktop.bottom;
  GetPlacement().SetClientWidth(400);
  GetPlacement().SetClientHeight(desktop.bottom);
  if (!CBaseWindow::Create(instance)) return false;
  Show();
  return true;
}

bool COutputWindowFrame::Exists() const { return window_ != nullptr && ::IsWindow(window_); }

MessageResult COutputWindowFrame::OnCreate(WindowHandle window, MessageWord, MessageLong) {
  if (!pane_.Create(instance_, window)) {
    ErrorBox("OutputWindowの生成に失敗しました");
    return -1;
  }
  return 0;
}

MessageResult COutputWindowFrame::OnSize(WindowHandle, MessageWord, MessageLong value) {
  const int width = LOWORD(value);
  const int height = HIWORD(value);
  GetPlacement().SetClientWidth(width);
  GetPlacement().SetClientHeight(height);
  if (pane_.GetHandle() != nullptr) ::MoveWindow(pane_.GetHandle(), 0, 0, width, height, TRUE);
  return 0;
}

COutputWindow::COutputWindow() = default;

COutputWindow::~COutputWindow() { delete frame_; }

// A window closes at the next pump, however many close requests came.
bool COutputWindow::Create(int) {
  if (frame_ != nullptr) return created_;
  frame_ = new (std::nothrow) COutputWindowFrame;
  if (frame_ == nullptr) return false;
  created_ = frame_->Create(::GetModuleHandleW(nullptr));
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
  ::SetWindowTextW(frame_->GetHandle(), wide.c_str());
}

// The window has no status line: its title carries the link's progress.
void COutputWindow::SetStatus(const char*) {}

void COutputWindow::SetProgress(int, const char*, const char*) {}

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

void COutputWindow::Close() {
  if (frame_ != nullptr && frame_->Exists()) ::SendMessageW(frame_->GetHandle(), WM_CLOSE, 0, 0);
  closed_ = true;
}
