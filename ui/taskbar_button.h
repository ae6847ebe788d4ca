#pragma once

#include <cstdint>

#include "ui/run_indicator.h"
#include "ui/window_types.h"

struct ITaskbarList3;

// The program window's button on the taskbar, with its progress bar (the
// system's taskbar object, through COM). The system makes the button after
// the window is first shown and says so with the registered message
// "TaskbarButtonCreated" (again after the taskbar restarts): Attach then.
// Before that, and where the system has no such taskbar, Show only keeps
// what it would show. Main thread only.
class CTaskbarButton {
 public:
  CTaskbarButton() = default;
  // Releases the taskbar object and COM, if they were taken.
  ~CTaskbarButton();
  CTaskbarButton(const CTaskbarButton&) = delete;
  CTaskbarButton& operator=(const CTaskbarButton&) = delete;

  // The number of the registered message "TaskbarButtonCreated"; 0 when it
  // cannot be registered.
  static uint32_t CreatedMessage();
  // Lets the message reach `window` also when the program runs elevated
  // (the shell does not, and its messages are filtered then).
  static void LetCreatedMessageIn(WindowHandle window);
  // The button of `window` exists: takes the taskbar object (once) and
  // shows the indication kept.
  void Attach(WindowHandle window);
  // Shows `indication` (nothing when it is the one shown).
  void Show(const TaskbarIndication& indication);
  // What the button shows, or would show once attached.
  const TaskbarIndication& shown() const { return shown_; }
  bool attached() const { return taskbar_ != nullptr; }

 private:
  void Apply();

  ITaskbarList3* taskbar_ = nullptr;
  WindowHandle window_ = nullptr;
  bool com_initialised_ = false;
  bool com_tried_ = false;
  TaskbarIndication shown_;
};
