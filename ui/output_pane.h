#pragma once

#include "base/cstring.h"
#include "ui/base_window.h"
#include "ui/pane_view.h"
#include "ui/window_types.h"

// The log pane: a child window over the whole client area of the program
// window that keeps every line printed and draws the visible ones through
// an off-screen bitmap, with both scroll bars. Main thread only.
class COutputPane : public CBaseWindow {
 public:
  // The pane's own window class.
  static constexpr const char* kClassName = "DPOutputWindow_OutputWindow";

  COutputPane();
  ~COutputPane() override;

  // Creates the pane over the whole client area of `parent`, with its font
  // (the system font when that cannot be created). False after
  // ShowLastError when the class cannot be registered or the window created.
  bool Create(InstanceHandle instance, WindowHandle parent);
  // Appends a copy of `text` in the colour red + green * 256 + blue * 65536
  // (each part modulo 256) and asks for a repaint without erasing; the view
  // does not move. Nothing once the pane has no window.
  void AddLine(const CString& text, int red, int green, int blue);

  // The lines and the view, for the program's tests of its window.
  const CPaneView& view() const { return view_; }

 protected:
  MessageResult OnSize(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnPaint(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnVScroll(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnHScroll(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnDestroy(WindowHandle w, MessageWord p, MessageLong l) override;

 private:
  // Puts the previous bitmap back into the surface and deletes the bitmap.
  void ReleaseBitmap();

  CPaneView view_;
  FontHandle font_ = nullptr;
  SurfaceHandle surface_ = nullptr;
  BitmapHandle bitmap_ = nullptr;
  BitmapHandle previous_bitmap_ = nullptr;
};
