#pragma once

// The program's log display. Print appends a coloured line to the log;
// SetTitle shows a line of text as the window's title; SetStatus and
// SetProgress show what the run is doing now, outside the log. All do
// nothing before Create and after the window was closed.
class COutputWindow {
 public:
  COutputWindow();
  // Removes the status line and gives the title back as it was before Create.
  ~COutputWindow();
  COutputWindow(const COutputWindow&) = delete;
  COutputWindow& operator=(const COutputWindow&) = delete;

  // A second close request while the first is still pending ends the
  // program at once with `forced_exit_code`.
  bool Create(int forced_exit_code);
  // `text` is zero-terminated CP932; each colour part is taken modulo 256.
  void Print(const char* text, int red, int green, int blue);
  void SetTitle(const char* text);
  // A status line (CP932): the stage of the run and the file in hand.
  void SetStatus(const char* text);
  // A status line for a running link: percent 0 to 100, file and volume names.
  void SetProgress(int percent, const char* file, const char* volume);
  // Removes any status line, e.g. when the link has ended.
  void ClearProgress();
  // Shows the summary of a run (CP932 lines, each ending in a line feed)
  // apart from the log: in a terminal on standard error, after the status
  // line has been removed. Shown also after the window was closed.
  void ShowSummary(const char* text);
  // Marks the window closed: later calls do nothing.
  void Close();
  // Quiet: only lines in the problem colour (red 255, green 0, blue 0)
  // are printed; the stage and result lines are left out.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  bool created_ = false;
  bool closed_ = false;
  bool quiet_ = false;
};
