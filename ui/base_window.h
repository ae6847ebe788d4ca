#pragma once

#include <cstdint>

#include "base/cstring.h"
#include "ui/window_types.h"

// The window base of the program's two windows (the program window and its
// log pane). It registers a window class, creates the window with itself
// attached, and turns every message into a call of one virtual handler, so
// that a derived window overrides only the handlers it needs. Main thread
// only.

// Left, top, client width and client height of a window. Only the client
// size is used: derived windows write the size they want, FitClientSize
// reads it.
class IWindowPlacement {
 public:
  virtual void SetLeft(int32_t left) = 0;
  virtual void SetTop(int32_t top) = 0;
  virtual void SetClientWidth(int32_t width) = 0;
  virtual void SetClientHeight(int32_t height) = 0;
  virtual int32_t GetLeft() const = 0;
  virtual int32_t GetTop() const = 0;
  virtual int32_t GetClientWidth() const = 0;
  virtual int32_t GetClientHeight() const = 0;

 protected:
  ~IWindowPlacement() = default;
};

class IWindow {
 public:
  // The system window, or none before creation.
  virtual WindowHandle GetHandle() const = 0;
  virtual IWindowPlacement& GetPlacement() = 0;

 protected:
  ~IWindow() = default;
};

class CWindowPlacement final : public IWindowPlacement {
 public:
  void SetLeft(int32_t left) override { left_ = left; }
  void SetTop(int32_t top) override { top_ = top; }
  void SetClientWidth(int32_t width) override { client_width_ = width; }
  void SetClientHeight(int32_t height) override { client_height_ = height; }
  int32_t GetLeft() const override { return left_; }
  int32_t GetTop() const override { return top_; }
  int32_t GetClientWidth() const override { return client_width_; }
  int32_t GetClientHeight() const override { return client_height_; }

 private:
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t client_width_ = 0;
  int32_t client_height_ = 0;
};

// What the window class is registered with besides its name and procedure.
struct WindowClassDescription {
  uint32_t style = 0;                // redraw on horizontal and vertical size change
  IconHandle icon = nullptr;         // none
  IconHandle cursor = nullptr;       // the standard arrow
  BrushHandle background = nullptr;  // the gray stock brush; none: the window draws all
};

class CBaseWindow : public IWindow {
 public:
  // The default position and size of the window system.
  static constexpr int32_t kDefaultPosition = INT32_MIN;

  CBaseWindow();
  // Frees the names. The class stays registered and the window is not
  // destroyed: the owner of a top-level window destroys it first.
  virtual ~CBaseWindow();
  CBaseWindow(const CBaseWindow&) = delete;
  CBaseWindow& operator=(const CBaseWindow&) = delete;

  void SetClassName(const char* name) { class_name_ = name; }
  void SetCaption(const char* caption) { caption_ = caption; }
  // Registers the class (again, when this object registered it before) and
  // creates the window with this object attached before any handler runs.
  // False, after ShowLastError, when registration or creation fails (also
  // when the create handler answers -1, or the class name is taken).
  bool Create(InstanceHandle instance);
  // FitClientSize, then shows the window normally and paints it at once.
  void Show();
  // Resizes the window until its client area has the placement record's
  // client size (at most three tries), at left and top no less than 0.
  void FitClientSize();

  WindowHandle GetHandle() const override { return window_; }
  IWindowPlacement& GetPlacement() override { return placement_; }

  // The one window procedure of every class registered here: a message
  // before the non-client creation message gets default processing and
  // touches no object; that message attaches the object passed to Create.
  static MessageResult WindowProc(WindowHandle window, uint32_t message, MessageWord word,
                                  MessageLong value);

 protected:
  // One handler per message kind; the base behaviour is noted at each.
  virtual MessageResult OnCreate(WindowHandle w, MessageWord p, MessageLong l);    // 0
  virtual MessageResult OnPaint(WindowHandle w, MessageWord p, MessageLong l);     // validate only
  virtual MessageResult OnInitMenu(WindowHandle w, MessageWord p, MessageLong l);  // default
  virtual MessageResult OnActivate(WindowHandle w, MessageWord p, MessageLong l);  // default
  virtual MessageResult OnHitTest(WindowHandle w, MessageWord p, MessageLong l);   // default
  virtual MessageResult OnSizeLimits(WindowHandle w, MessageWord p, MessageLong l);       // default
  virtual MessageResult OnSysCommand(WindowHandle w, MessageWord p, MessageLong l);       // default
  virtual MessageResult OnKeyDown(WindowHandle w, MessageWord p, MessageLong l);          // default
  virtual MessageResult OnKeyUp(WindowHandle w, MessageWord p, MessageLong l);            // default
  virtual MessageResult OnLeftDown(WindowHandle w, MessageWord p, MessageLong l);         // default
  virtual MessageResult OnLeftUp(WindowHandle w, MessageWord p, MessageLong l);           // default
  virtual MessageResult OnRightDown(WindowHandle w, MessageWord p, MessageLong l);        // default
  virtual MessageResult OnRightUp(WindowHandle w, MessageWord p, MessageLong l);          // default
  virtual MessageResult OnMouseMove(WindowHandle w, MessageWord p, MessageLong l);        // 0
  virtual MessageResult OnMouseWheel(WindowHandle w, MessageWord p, MessageLong l);       // 0
  virtual MessageResult OnVScroll(WindowHandle w, MessageWord p, MessageLong l);          // default
  virtual MessageResult OnHScroll(WindowHandle w, MessageWord p, MessageLong l);          // default
  virtual MessageResult OnLeftDoubleClick(WindowHandle w, MessageWord p, MessageLong l);  // default
  virtual MessageResult OnNotify(WindowHandle w, MessageWord p, MessageLong l);           // default
  virtual MessageResult OnSize(WindowHandle w, MessageWord p, MessageLong l);             // 0
  virtual MessageResult OnCommand(WindowHandle w, MessageWord p, MessageLong l);          // 0
  virtual MessageResult OnDisplayChange(WindowHandle w, MessageWord p, MessageLong l);    // 0
  virtual MessageResult OnTimer(WindowHandle w, MessageWord p, MessageLong l);            // 0
  virtual MessageResult OnClose(WindowHandle w, MessageWord p, MessageLong l);    // destroy window
  virtual MessageResult OnDestroy(WindowHandle w, MessageWord p, MessageLong l);  // quit, code 0
  virtual MessageResult OnUserMessage(WindowHandle w, MessageWord p, MessageLong l);  // 0
  virtual MessageResult OnDropFiles(WindowHandle w, MessageWord p, MessageLong l);    // 0
  // The window moved to a display of another DPI (WM_DPICHANGED).
  virtual MessageResult OnDpiChanged(WindowHandle w, MessageWord p, MessageLong l);  // default
  // The session is about to end (WM_QUERYENDSESSION, `ending` false) or ends
  // (WM_ENDSESSION, `ending` true).
  virtual MessageResult OnSessionEnd(WindowHandle w, bool ending, MessageWord p,
                                     MessageLong l);  // default
  // Any message without a handler of its own above (registered messages
  // among them).
  virtual MessageResult OnOtherMessage(WindowHandle w, uint32_t message, MessageWord p,
                                       MessageLong l);  // default

  CString class_name_;
  CString caption_;
  WindowClassDescription class_description_;
  uint32_t ex_style_ = 0x300;  // raised edge and sunken client edge
  uint32_t style_ = 0xCF0000;  // overlapped window
  int32_t left_ = kDefaultPosition;
  int32_t top_ = kDefaultPosition;
  int32_t width_ = kDefaultPosition;
  int32_t height_ = kDefaultPosition;
  WindowHandle parent_ = nullptr;
  MenuHandle menu_ = nullptr;
  InstanceHandle instance_ = nullptr;
  WindowHandle window_ = nullptr;  // not cleared by the base when the window goes

 private:
  MessageResult Dispatch(WindowHandle window, uint32_t message, MessageWord word,
                         MessageLong value);

  bool class_registered_ = false;
  CWindowPlacement placement_;
};
