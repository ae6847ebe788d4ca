#pragma once

#include "base/cstring.h"
#include "ui/base_window.h"
#include "ui/pane_view.h"
#include "ui/redraw_throttle.h"
#include "ui/window_types.h"

// The log pane: a child window over the whole client area of the program
// window that keeps every line printed and draws the visible ones through
// an off-screen bitmap, with both scroll bars. New lines are drawn at most
// once per redraw interval; the view follows the end of the log until the
// user scrolls up (CPaneView). Keys (arrows, Page Up/Down, Home/End), the
// wheel, Ctrl+A / Ctrl+C and the context menu ("すべてコピー", and
// "チェック" and "レポートを開く", which it hands to the program window) reach it directly or
// from the program window. Main thread only.
class COutputPane : public CBaseWindow {
 public:
  // The pane's own window class.
  static constexpr const char* kClassName = "DPOutputWindow_OutputWindow";

  COutputPane();
  ~COutputPane() override;

  // The command the context menu's "チェック" sends to the parent window
  // (WM_COMMAND): check the project.
  static constexpr int kCheckCommand = 2;
  // The command of the context menu's "レポートを開く": open the report page
  // the last run wrote. Greyed while there is none (SetReportOpenable).
  static constexpr int kOpenReportCommand = 3;
  void SetReportOpenable(bool openable) { report_openable_ = openable; }

  // The most times a second that new lines are drawn: one draw per interval.
  static constexpr int kRedrawMilliseconds = 100;

  // Creates the pane over the whole client area of `parent`, with its font
  // (the system font when that cannot be created) scaled to `dpi` (96 is
  // 100 %). False after ShowLastError when the class cannot be registered
  // or the window created.
  bool Create(InstanceHandle instance, WindowHandle parent, int dpi);
  // Appends a copy of `text` in the colour red + green * 256 + blue * 65536
  // (each part modulo 256) and asks for a repaint without erasing, at once
  // or, when the last one is less than the redraw interval ago, once that
  // has passed. Nothing once the pane has no window.
  void AddLine(const CString& text, int red, int green, int blue);
  // A run starts: the log drops the oldest runs beyond its bound
  // (CPaneView::StartRun) and repaints when it did.
  void StartRun();
  // The font and the line height for another `dpi`; repaints.
  void SetDpi(int dpi);
  // A key pressed in the pane or the program window: true when it is one
  // of the pane's (scrolling, Ctrl+A, Ctrl+C). The log is selected as a
  // whole, always: Ctrl+A changes nothing, Ctrl+C copies every line.
  bool HandleKey(MessageWord key);
  // A wheel turn (the wheel message's word) in the pane or the window.
  void HandleWheel(MessageWord word);
  // Puts the whole log on the clipboard as UTF-16 text with CR LF line
  // ends. False when the clipboard could not be had.
  bool CopyAll();

  // The lines and the view, for the program's tests of its window.
  const CPaneView& view() const { return view_; }

 protected:
  MessageResult OnSize(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnPaint(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnVScroll(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnHScroll(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnDestroy(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnKeyDown(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnMouseWheel(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnRightUp(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnTimer(WindowHandle w, MessageWord p, MessageLong l) override;

 private:
  // Puts the previous bitmap back into the surface and deletes the bitmap.
  void ReleaseBitmap();
  // After a key or wheel moved the view: the bars' positions and a repaint
  // at once.
  void ShowMovedView();

  CRedrawThrottle throttle_{kRedrawMilliseconds};
  int32_t wheel_remainder_ = 0;
  bool report_openable_ = false;

  CPaneView view_;
  FontHandle font_ = nullptr;
  SurfaceHandle surface_ = nullptr;
  BitmapHandle bitmap_ = nullptr;
  BitmapHandle previous_bitmap_ = nullptr;
};
