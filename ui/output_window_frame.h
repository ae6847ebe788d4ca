#pragma once

#include "ui/base_window.h"
#include "ui/output_pane.h"
#include "ui/window_types.h"

// The program's top-level window: class and caption "sonBinder", the
// program's icon, at left 290 and top 0 with a client area 400 pixels wide
// and as high as the screen, entirely covered by its log pane. Closing it
// destroys it and asks the message loop to quit (exit code 0), as every
// CBaseWindow does; the pane is destroyed with it.
class COutputWindowFrame : public CBaseWindow {
 public:
  static constexpr const char* kClassName = "sonBinder";
  static constexpr int kIconResource = 101;

  COutputWindowFrame();
  // Destroys the window if it still exists, then the pane object.
  ~COutputWindowFrame() override;

  // Creates the window and its pane and shows it. False after the reasons
  // were shown ("OutputWindowの生成に失敗しました" when the pane failed).
  bool Create(InstanceHandle instance);
  // True while the window exists (until the user closes it).
  bool Exists() const;
  COutputPane& pane() { return pane_; }

 protected:
  MessageResult OnCreate(WindowHandle w, MessageWord p, MessageLong l) override;
  MessageResult OnSize(WindowHandle w, MessageWord p, MessageLong l) override;

 private:
  COutputPane pane_;
};
