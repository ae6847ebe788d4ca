// The output window as the program window: the log goes into the pane, the
// title into the window's caption.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <new>
#include <string>

#include "base/error_report.h"
#include "platform/console.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "ui/log_line.h"
#include "ui/output_window.h"
#include "ui/output_window_frame.h"
#include "ui/script_choice.h"

namespace {

// The timer that shows a title held back by the throttle.
constexpr UINT_PTR kTitleTimer = 1;
// The window's client width at 100 %.
constexpr int kClientWidth = 400;

int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The DPI of the window's display, or of the screen before there is a
// window. GetDpiForWindow is looked up, not imported: systems before
// Windows 10 do not have it.
int DpiOf(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const DpiForWindow dpi_for_window = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window != nullptr && dpi_for_window != nullptr) {
    const UINT dpi = dpi_for_window(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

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

}  // namespace

COutputWindowFrame::COutputWindowFrame() = default;

COutputWindowFrame::~COutputWindowFrame() {
  if (Exists()) ::DestroyWindow(window_);
}

bool COutputWindowFrame::Create(InstanceHandle instance) {
  SetClassName(kClassName);
  SetCaption("sonBinder");
  class_description_.background = nullptr;
  class_description_.icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  // Files dropped on the window start a run.
  ex_style_ |= WS_EX_ACCEPTFILES;
  dpi_ = DpiOf(nullptr);
  // The outer window reaches from the top of the screen down to the bottom
  // of the work area, so that the taskbar covers no row and no bar.
  RECT work = {};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    ::GetWindowRect(::GetDesktopWindow(), &work);
  }
  RECT frame = {0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, style_, FALSE, ex_style_);
  const int width = ::MulDiv(kClientWidth, dpi_, 96);
  left_ = 290;
  top_ = 0;
  width_ = width + (frame.right - frame.left);
  height_ = work.bottom;
  GetPlacement().SetClientWidth(width);
  GetPlacement().SetClientHeight(work.bottom - (frame.bottom - frame.top));
  if (!CBaseWindow::Create(instance)) return false;
  Show();
  return true;
}

void COutputWindowFrame::ShowTitle(const std::wstring& title, bool now) {
  if (!Exists()) return;
  pending_title_ = title;
  if (now) {
    ::KillTimer(window_, kTitleTimer);
    title_throttle_ = CRedrawThrottle(COutputPane::kRedrawMilliseconds);
    ApplyTitle();
    return;
  }
  const int64_t wait = title_throttle_.Changed(NowMilliseconds());
  if (wait == 0) ApplyTitle();
  if (wait > 0) ::SetTimer(window_, kTitleTimer, static_cast<UINT>(wait), nullptr);
}

void COutputWindowFrame::ApplyTitle() {
  ::SetWindowTextW(window_, pending_title_.c_str());
  title_throttle_.Drawn(NowMilliseconds());
}

bool COutputWindowFrame::TakeRunRequest(std::string* script_path) {
  if (!requested_) return false;
  requested_ = false;
  *script_path = requested_path_;
  return true;
}

MessageResult COutputWindowFrame::OnTimer(WindowHandle window, MessageWord timer, MessageLong) {
  if (timer != kTitleTimer) return 0;
  ::KillTimer(window, kTitleTimer);
  title_throttle_.Due();
  ApplyTitle();
  return 0;
}

MessageResult COutputWindowFrame::OnKeyDown(WindowHandle window, MessageWord key,
                                            MessageLong value) {
  if (key == VK_F5) {
    if (running_) {
      ::MessageBeep(MB_OK);
    } else {
      requested_ = true;
      requested_path_.clear();
    }
    return 0;
  }
  if (pane_.HandleKey(key)) return 0;
  return CBaseWindow::OnKeyDown(window, key, value);
}

MessageResult COutputWindowFrame::OnMouseWheel(WindowHandle, MessageWord word, MessageLong) {
  pane_.HandleWheel(word);
  return 0;
}

MessageResult COutputWindowFrame::OnDropFiles(WindowHandle, MessageWord word, MessageLong) {
  HDROP drop = reinterpret_cast<HDROP>(word);
  // The first file dropped; the others are left.
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(length + 1, L'\0');
  const UINT copied = length > 0 ? ::DragQueryFileW(drop, 0, &path[0], length + 1) : 0;
  ::DragFinish(drop);
  path.resize(copied);
  if (path.empty()) return 0;
  if (running_) {
    ::MessageBeep(MB_OK);
    return 0;
  }
  std::string cp932;
  if (!platform::WideToCp932(path, &cp932)) {
    std::string utf8;
    if (!platform::WideToUtf8(path, &utf8)) utf8 = "?";
    ErrorBox("[%s]パスをShift_JISに変換できません", platform::EscapeNonAscii(utf8).c_str());
    return 0;
  }
  UseFolderScript(&cp932);
  requested_ = true;
  requested_path_ = cp932;
  return 0;
}

MessageResult COutputWindowFrame::OnDpiChanged(WindowHandle window, MessageWord word,
                                               MessageLong value) {
  // The system suggests the window's rectangle at the new DPI; the pane
  // follows it with its font.
  dpi_ = HIWORD(word) > 0 ? HIWORD(word) : dpi_;
  pane_.SetDpi(dpi_);
  const RECT* suggested = reinterpret_cast<const RECT*>(value);
  if (suggested != nullptr) {
    ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

bool COutputWindowFrame::Exists() const { return window_ != nullptr && ::IsWindow(window_); }

MessageResult COutputWindowFrame::OnCreate(WindowHandle window, MessageWord, MessageLong) {
  if (!pane_.Create(instance_, window, dpi_)) {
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

COutputWindow::~COutputWindow() {
  if (g_echo_window == this) {
    SetErrorEcho(nullptr);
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

bool COutputWindow::ShowsStatus() const { return true; }

void COutputWindow::FlushLog() {}  // every line is in the pane as it is printed

void COutputWindow::Close() {
  if (frame_ != nullptr && frame_->Exists()) ::SendMessageW(frame_->GetHandle(), WM_CLOSE, 0, 0);
  closed_ = true;
}

bool COutputWindow::ShowsSummaryInLog() const { return true; }

void COutputWindow::BeginRun() {
  if (frame_ != nullptr) frame_->SetRunning(true);
}

void COutputWindow::EndRun(const char* title) {
  if (frame_ == nullptr || !frame_->Exists()) return;
  std::wstring wide;
  if (platform::Cp932ToWide(title != nullptr ? title : "", &wide)) frame_->ShowTitle(wide, true);
  frame_->SetRunning(false);
}

bool COutputWindow::TakeRunRequest(std::string* script_path) {
  return frame_ != nullptr && frame_->Exists() && frame_->TakeRunRequest(script_path);
}
