#pragma once

#include "base/cstring.h"

class COutputWindowFrame;

// The program's log display: a terminal, or the program window with its
// log pane (chosen by the build of each program). Print appends a coloured
// line to the log; SetTitle shows a line of text as the window's title;
// SetProgress shows a running link's progress (the window shows it in the
// title alone). All do nothing before Create and after the window was
// closed.
class COutputWindow {
 public:
  COutputWindow();
  ~COutputWindow();
  COutputWindow(const COutputWindow&) = delete;
  COutputWindow& operator=(const COutputWindow&) = delete;

  // A second close request while the first is still pending ends the
  // program at once with `forced_exit_code` (in a terminal; a window closes
  // at the next pump whatever the number of requests). In a window: creates
  // and shows the program window; false after the reasons were shown (the
  // caller adds its own message).
  bool Create(int forced_exit_code);
  // `text` is zero-terminated CP932; each colour part is taken modulo 256.
  void Print(const char* text, int red, int green, int blue);
  void SetTitle(const char* text);
  // A status line for a running link: percent 0 to 100, file and volume names.
  void SetProgress(int percent, const char* file, const char* volume);
  // Removes any status line, e.g. when the link has ended.
  void ClearProgress();
  // Closes the window as the user would: later calls do nothing.
  void Close();

 private:
  bool created_ = false;
  bool closed_ = false;
  // The top-level window of the window display, owned; a terminal has none
  // and never uses it.
  [[maybe_unused]] COutputWindowFrame* frame_ = nullptr;
};
