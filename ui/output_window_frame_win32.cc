// The program window's frame: its place on its monitor, its title (throttled
// to the redraw rate), its taskbar button, the keys, the wheel, dropped files
// and its menu's commands, and the end of the session.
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

// The timer that shows a title held back by the throttle.
constexpr UINT_PTR kTitleTimer = 1;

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
  static const DpiForWindow dpi_for_window = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window != nullptr && dpi_for_window != nullptr) {
    const UINT dpi = dpi_for_window(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The frame of an empty client area at `dpi`: AdjustWindowRectExForDpi
// where the system has it (Windows 10 1607 and later), else the frame at
// the system's DPI.
PlaceRect FrameAt(DWORD style, DWORD ex_style, int dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const AdjustForDpi adjust_for_dpi = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT frame = {0, 0, 0, 0};
  if (adjust_for_dpi == nullptr ||
      !adjust_for_dpi(&frame, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    frame = {0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  PlaceRect place;
  place.left = frame.left;
  place.top = frame.top;
  place.right = frame.right;
  place.bottom = frame.bottom;
  return place;
}

// The work area of `monitor`: the screen's less the taskbar.
PlaceRect WorkAreaOf(HMONITOR monitor) {
  RECT work = {};
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) {
    work = info.rcWork;
  } else if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    ::GetWindowRect(::GetDesktopWindow(), &work);
  }
  PlaceRect place;
  place.left = work.left;
  place.top = work.top;
  place.right = work.right;
  place.bottom = work.bottom;
  return place;
}

}  // namespace

COutputWindowFrame::COutputWindowFrame() = default;

COutputWindowFrame::~COutputWindowFrame() {
  if (Exists()) ::DestroyWindow(window_);
  platform::SetNoticeOwner(nullptr);
}

bool COutputWindowFrame::Create(InstanceHandle instance) {
  SetClassName(kClassName);
  SetCaption("sonBinder");
  class_description_.background = nullptr;
  class_description_.icon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  // Files dropped on the window start a run.
  ex_style_ |= WS_EX_ACCEPTFILES;
  // Made on the monitor of the place it keeps where it fits, at the screen's
  // DPI; placed again on the window's own monitor at that one's DPI before
  // it is first shown. The outer window reaches down to the bottom of the
  // work area, so that the taskbar covers no row and no bar.
  dpi_ = DpiOf(nullptr);
  const POINT corner = {kWindowLeft, kWindowTop};
  const WindowPlace place =
      PlaceProgramWindow(WorkAreaOf(::MonitorFromPoint(corner, MONITOR_DEFAULTTOPRIMARY)), dpi_,
                         FrameAt(style_, ex_style_, dpi_));
  left_ = place.outer.left;
  top_ = place.outer.top;
  width_ = place.outer.right - place.outer.left;
  height_ = place.outer.bottom - place.outer.top;
  GetPlacement().SetClientWidth(place.client_width);
  GetPlacement().SetClientHeight(place.client_height);
  if (!CBaseWindow::Create(instance)) return false;
  PlaceOnItsMonitor();
  CTaskbarButton::LetCreatedMessageIn(window_);
  // Message boxes stand over the log window.
  platform::SetNoticeOwner(window_);
  Show();
  return true;
}

void COutputWindowFrame::PlaceOnItsMonitor() {
  const int dpi = DpiOf(window_);
  if (dpi != dpi_) {
    dpi_ = dpi;
    pane_.SetDpi(dpi_);
  }
  const WindowPlace place =
      PlaceProgramWindow(WorkAreaOf(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)), dpi_,
                         FrameAt(style_, ex_style_, dpi_));
  ::SetWindowPos(window_, nullptr, place.outer.left, place.outer.top,
                 place.outer.right - place.outer.left, place.outer.bottom - place.outer.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // The size handler took the client size the move gave; the wanted one is
  // the place's (Show fits the window to it).
  GetPlacement().SetClientWidth(place.client_width);
  GetPlacement().SetClientHeight(place.client_height);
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
  if (wait == 0) {
    // A timer still arranged has come late: this shows the title instead.
    ::KillTimer(window_, kTitleTimer);
    ApplyTitle();
  }
  if (wait > 0) ::SetTimer(window_, kTitleTimer, static_cast<UINT>(wait), nullptr);
}

void COutputWindowFrame::ApplyTitle() {
  ::SetWindowTextW(window_, pending_title_.c_str());
  taskbar_.Show(pending_taskbar_);
  title_throttle_.Drawn(NowMilliseconds());
}

void COutputWindowFrame::SetRunning(bool running) {
  running_ = running;
  if (!Exists()) return;
  if (running) {
    ::ShutdownBlockReasonCreate(window_,
                                L"sonBinder: 実行中です。終了すると中断し、"
                                L"圧縮したファイルの記録を保存します");
  } else {
    ::ShutdownBlockReasonDestroy(window_);
  }
}

MessageResult COutputWindowFrame::OnSessionEnd(WindowHandle window, bool ending, MessageWord word,
                                               MessageLong value) {
  // Asked first: the session may end (the user's wish); the reason set
  // during a run lets the system's screen name it and the user wait.
  if (!ending) return TRUE;
  if (word != 0 && platform::ActionForEndRequest(platform::EndRequest::kSessionEnding) ==
                       platform::EndAction::kSaveBeforeReturn) {
    platform::RunSessionEndAction();
  }
  return CBaseWindow::OnSessionEnd(window, ending, word, value);
}

void COutputWindowFrame::ShowTaskbar(const TaskbarIndication& indication) {
  pending_taskbar_ = indication;
  taskbar_.Show(pending_taskbar_);
}

void COutputWindowFrame::ShowOutcome(StepResult result) {
  if (!Exists()) return;
  ShowTaskbar(TaskbarAtEnd(result, pending_taskbar_));
  const bool in_front = ::GetForegroundWindow() == window_ && !::IsIconic(window_);
  if (!FlashesAtEnd(result, in_front)) return;
  // Until the user brings the window to the front.
  FLASHWINFO flash = {};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window_;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  ::FlashWindowEx(&flash);
}

MessageResult COutputWindowFrame::OnOtherMessage(WindowHandle window, uint32_t message,
                                                 MessageWord word, MessageLong value) {
  const uint32_t button_created = CTaskbarButton::CreatedMessage();
  if (button_created != 0 && message == button_created) {
    taskbar_.Attach(window);
    return 0;
  }
  return CBaseWindow::OnOtherMessage(window, message, word, value);
}

bool COutputWindowFrame::TakeRunRequest(std::string* script_path, RunKind* kind) {
  if (!requested_) return false;
  requested_ = false;
  *script_path = requested_path_;
  *kind = requested_kind_;
  return true;
}

void COutputWindowFrame::RequestRun(RunKind kind) {
  if (running_) {
    ::MessageBeep(MB_OK);
    return;
  }
  requested_ = true;
  requested_path_.clear();
  requested_kind_ = kind;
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
    // Shift+F5 checks the project instead of running it.
    RequestRun((::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? RunKind::kCheck : RunKind::kRun);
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
  // A folder stands for its Dir.hed; any other file must be a script. A
  // refused file asks for nothing: F5 still runs the last project.
  if (!UseFolderScript(&cp932) && !IsScriptName(cp932)) {
    ErrorBox("[%s]はリンクスクリプト(*.hed)でもフォルダでもありません", cp932.c_str());
    return 0;
  }
  requested_ = true;
  requested_path_ = cp932;
  requested_kind_ = RunKind::kRun;
  return 0;
}

MessageResult COutputWindowFrame::OnCommand(WindowHandle, MessageWord word, MessageLong) {
  // The pane's context menu asks for a check as Shift+F5 does.
  if (LOWORD(word) == COutputPane::kCheckCommand) RequestRun(RunKind::kCheck);
  if (LOWORD(word) == COutputPane::kOpenReportCommand && !report_page_.empty()) {
    // The system's browser, as a double click on the file would open it.
    std::wstring wide;
    const bool converted = platform::Cp932ToWide(report_page_, &wide);
    if (!converted || reinterpret_cast<INT_PTR>(::ShellExecuteW(
                          window_, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) <= 32) {
      ErrorBox("[%s]レポートを開けません", report_page_.c_str());
    }
  }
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
