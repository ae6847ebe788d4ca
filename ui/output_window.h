#pragma once

// The program's log display. Print appends a coloured line to the log;
// SetTitle shows a line of text as the window's title; SetProgress shows a
// running link's progress. All do nothing before Create and after the
// window was closed.
class COutputWindow {
 public:
  COutputWindow();
  ~COutputWindow();
  COutputWindow(const COutputWindow&) = delete;
  COutputWindow& operator=(const COutputWindow&) = delete;

  // A second close request while the first is still pending ends the
  // program at once with `forced_exit_code`.
  bool Create(int forced_exit_code);
  // `text` is zero-terminated CP932; each colour part is taken modulo 256.
  void Print(const char* text, int red, int green, int blue);
  void SetTitle(const char* text);
  // A status line for a running link: percent 0 to 100, file and volume names.
  void SetProgress(int percent, const char* file, const char* volume);
  // Removes any status line, e.g. when the link has ended.
  void ClearProgress();
  // Marks the window closed: later calls do nothing.
  void Close();

 private:
  bool created_ = false;
  bool closed_ = false;
};
