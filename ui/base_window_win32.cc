/*
 * Registers a window class, creates a native window for a CBaseWindow object and routes that
 * window's messages to the object's virtual handlers. Create passes `this` to the system;
 * WindowProc stores it with the window at WM_NCCREATE and from then on hands messages to Dispatch,
 * which picks a handler. The handlers here are fallbacks for derived classes: some pass the
 * message to DefWindowProcW, others just answer 0. Closing runs from OnClose through DestroyWindow
 * to OnDestroy, whose quit message ends the message loop.
 */
#include <windows.h>

#include <string>

#include "base/error_report.h"
#include "platform/wide_text_win32.h"
#include "ui/base_window.h"

namespace {

// WM_DPICHANGED, which the system headers define for newer targets only.
constexpr UINT kDpiChangedMessage = 0x02E0;

// When the text cannot be converted the result is empty, whatever the failed call left in the
// string.
std::wstring Wide(const CString& text) {
  std::wstring wide;
  if (!platform::Cp932ToWide(text.GetText(), &wide)) wide.clear();
  return wide;
}

// The system calls the procedure with its own calling convention.
LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM word, LPARAM value) {
  return CBaseWindow::WindowProc(window, message, word, value);
}

}  // namespace

CBaseWindow::CBaseWindow() {
  // With these styles a change of width or height repaints the whole client area.
  // COutputPane::OnSize relies on it: it replaces the bitmap but asks for no repaint itself.
  class_description_.style = CS_HREDRAW | CS_VREDRAW;
  class_description_.cursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  class_description_.background = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
}

CBaseWindow::~CBaseWindow() = default;

bool CBaseWindow::Create(InstanceHandle instance) {
  // A second Create drops the earlier registration first, because RegisterClassExW fails for a
  // name the same instance has already registered. This runs before instance_ is overwritten,
  // since the class belongs to the earlier instance.
  if (class_registered_) {
    ::UnregisterClassW(Wide(class_name_).c_str(), instance_);
    class_registered_ = false;
  }
  instance_ = instance;
  const std::wstring class_name = Wide(class_name_);
  WNDCLASSEXW description = {};
  description.cbSize = sizeof(description);
  description.style = class_description_.style;
  description.lpfnWndProc = SharedWindowProc;
  description.hInstance = instance_;
  description.hIcon = class_description_.icon;
  description.hCursor = class_description_.cursor;
  description.hbrBackground = class_description_.background;
  description.lpszClassName = class_name.c_str();
  if (::RegisterClassExW(&description) == 0) {
    ShowLastError();
    return false;
  }
  // Set before the window is created: when that fails the class stays registered, and the next
  // Create removes it.
  class_registered_ = true;
  HWND window = ::CreateWindowExW(ex_style_, class_name.c_str(), Wide(caption_).c_str(), style_,
                                  left_, top_, width_, height_, parent_, menu_, instance_, this);
  if (window == nullptr) {
    ShowLastError();
    return false;
  }
  // CreateWindowExW sends WM_NCCREATE, WM_CREATE and others before it returns, so handlers can run
  // while window_ does not hold the new handle yet and have to use the one they are given.
  window_ = window;
  return true;
}

void CBaseWindow::Show() {
  FitClientSize();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
}

void CBaseWindow::FitClientSize() {
  if (window_ == nullptr) return;
  const LONG wanted_width = placement_.GetClientWidth();
  const LONG wanted_height = placement_.GetClientHeight();
  // The new size is the outer size plus what the client area lacks: outer 400 x 300 with client
  // 384 x 261, wanted 640 x 480, gives 656 x 519. One pass may not be enough, as a menu bar that
  // wraps at another width changes the frame's height, so the result is measured again, for three
  // passes at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT outer;
    RECT client;
    if (!::GetWindowRect(window_, &outer) || !::GetClientRect(window_, &client)) return;
    const LONG width = (outer.right - outer.left) + (wanted_width - client.right);
    const LONG height = (outer.bottom - outer.top) + (wanted_height - client.bottom);
    ::SetWindowPos(window_, HWND_NOTOPMOST, outer.left > 0 ? outer.left : 0,
                   outer.top > 0 ? outer.top : 0, width, height, SWP_SHOWWINDOW);
    if (!::GetClientRect(window_, &client)) return;
    if (client.right == wanted_width && client.bottom == wanted_height) return;
  }
}

MessageResult CBaseWindow::WindowProc(WindowHandle window, uint32_t message, MessageWord word,
                                      MessageLong value) {
  // The window holds a plain pointer, so the object has to outlive the window. It is null until
  // WM_NCCREATE has stored it; a top-level window gets WM_GETMINMAXINFO even earlier, and such
  // messages take the default path below.
  CBaseWindow* self = reinterpret_cast<CBaseWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    const CREATESTRUCTW* creation = reinterpret_cast<const CREATESTRUCTW*>(value);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    // The default handling stores the caption and answers TRUE; a 0 here would make
    // CreateWindowExW fail.
    return ::DefWindowProcW(window, message, word, value);
  }
  if (self == nullptr) return ::DefWindowProcW(window, message, word, value);
  return self->Dispatch(window, message, word, value);
}

MessageResult CBaseWindow::Dispatch(WindowHandle window, uint32_t message, MessageWord word,
                                    MessageLong value) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(window, word, value);
    case WM_PAINT:
      return OnPaint(window, word, value);
    case WM_INITMENU:
      return OnInitMenu(window, word, value);
    case WM_ACTIVATE:
      return OnActivate(window, word, value);
    case WM_NCHITTEST:
      return OnHitTest(window, word, value);
    case WM_GETMINMAXINFO:
      return OnSizeLimits(window, word, value);
    case WM_SYSCOMMAND:
      return OnSysCommand(window, word, value);
    case WM_KEYDOWN:
      return OnKeyDown(window, word, value);
    case WM_KEYUP:
      return OnKeyUp(window, word, value);
    case WM_LBUTTONDOWN:
      return OnLeftDown(window, word, value);
    case WM_LBUTTONUP:
      return OnLeftUp(window, word, value);
    case WM_RBUTTONDOWN:
      return OnRightDown(window, word, value);
    case WM_RBUTTONUP:
      return OnRightUp(window, word, value);
    case WM_MOUSEMOVE:
      return OnMouseMove(window, word, value);
    case WM_MOUSEWHEEL:
      return OnMouseWheel(window, word, value);
    case WM_VSCROLL:
      return OnVScroll(window, word, value);
    case WM_HSCROLL:
      return OnHScroll(window, word, value);
    case WM_LBUTTONDBLCLK:
      return OnLeftDoubleClick(window, word, value);
    case WM_NOTIFY:
      return OnNotify(window, word, value);
    case WM_SIZE:
      return OnSize(window, word, value);
    case WM_COMMAND:
      return OnCommand(window, word, value);
    case WM_DISPLAYCHANGE:
      return OnDisplayChange(window, word, value);
    case WM_TIMER:
      return OnTimer(window, word, value);
    case WM_CLOSE:
      return OnClose(window, word, value);
    case WM_DESTROY:
      return OnDestroy(window, word, value);
    case 0x7FFF:
      return OnUserMessage(window, word, value);
    case WM_DROPFILES:
      return OnDropFiles(window, word, value);
    case kDpiChangedMessage:
      return OnDpiChanged(window, word, value);
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      return OnSessionEnd(window, message == WM_ENDSESSION, word, value);
    default:
      return OnOtherMessage(window, message, word, value);
  }
}

MessageResult CBaseWindow::OnCreate(WindowHandle, MessageWord, MessageLong) { return 0; }

MessageResult CBaseWindow::OnPaint(WindowHandle window, MessageWord, MessageLong) {
  // BeginPaint marks the window as painted. Without this pair the system would send WM_PAINT again
  // and again.
  PAINTSTRUCT paint;
  ::BeginPaint(window, &paint);
  ::EndPaint(window, &paint);
  return 0;
}

// Dispatch does not pass the message number to these handlers, so each one has its own built in;
// the name and message given here must match the pair in Dispatch.
#define SONBINDER_DEFAULT_HANDLER(name, message)                                              \
  MessageResult CBaseWindow::name(WindowHandle window, MessageWord word, MessageLong value) { \
    return ::DefWindowProcW(window, message, word, value);                                    \
  }
SONBINDER_DEFAULT_HANDLER(OnInitMenu, WM_INITMENU)
SONBINDER_DEFAULT_HANDLER(OnActivate, WM_ACTIVATE)
SONBINDER_DEFAULT_HANDLER(OnHitTest, WM_NCHITTEST)
SONBINDER_DEFAULT_HANDLER(OnSizeLimits, WM_GETMINMAXINFO)
SONBINDER_DEFAULT_HANDLER(OnSysCommand, WM_SYSCOMMAND)
SONBINDER_DEFAULT_HANDLER(OnKeyDown, WM_KEYDOWN)
SONBINDER_DEFAULT_HANDLER(OnKeyUp, WM_KEYUP)
SONBINDER_DEFAULT_HANDLER(OnLeftDown, WM_LBUTTONDOWN)
SONBINDER_DEFAULT_HANDLER(OnLeftUp, WM_LBUTTONUP)
SONBINDER_DEFAULT_HANDLER(OnRightDown, WM_RBUTTONDOWN)
SONBINDER_DEFAULT_HANDLER(OnRightUp, WM_RBUTTONUP)
SONBINDER_DEFAULT_HANDLER(OnVScroll, WM_VSCROLL)
SONBINDER_DEFAULT_HANDLER(OnHScroll, WM_HSCROLL)
SONBINDER_DEFAULT_HANDLER(OnLeftDoubleClick, WM_LBUTTONDBLCLK)
SONBINDER_DEFAULT_HANDLER(OnNotify, WM_NOTIFY)
SONBINDER_DEFAULT_HANDLER(OnDpiChanged, kDpiChangedMessage)
#undef SONBINDER_DEFAULT_HANDLER

MessageResult CBaseWindow::OnSessionEnd(WindowHandle window, bool ending, MessageWord word,
                                        MessageLong value) {
  return ::DefWindowProcW(window, ending ? WM_ENDSESSION : WM_QUERYENDSESSION, word, value);
}

MessageResult CBaseWindow::OnOtherMessage(WindowHandle window, uint32_t message, MessageWord word,
                                          MessageLong value) {
  return ::DefWindowProcW(window, message, word, value);
}

// The handlers that only answer 0 end the message here. For the wheel this matters: DefWindowProcW
// would pass it on to the parent window.
MessageResult CBaseWindow::OnMouseMove(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnMouseWheel(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnSize(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnCommand(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnDisplayChange(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnTimer(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnUserMessage(WindowHandle, MessageWord, MessageLong) { return 0; }
MessageResult CBaseWindow::OnDropFiles(WindowHandle, MessageWord, MessageLong) { return 0; }

// DestroyWindow sends WM_DESTROY before it returns, so OnDestroy has already run when this
// answers.
MessageResult CBaseWindow::OnClose(WindowHandle window, MessageWord, MessageLong) {
  ::DestroyWindow(window);
  return 0;
}

// The WM_QUIT posted here is what makes PumpMessages return false. A child window's class has to
// override this, as COutputPane does, or destroying the child would end the loop too.
MessageResult CBaseWindow::OnDestroy(WindowHandle, MessageWord, MessageLong) {
  ::PostQuitMessage(0);
  return 0;
}
