#pragma once

#include <string>

#include "base/cstring.h"
#include "base/step_result.h"
#include "ui/log_kind.h"

class COutputWindowFrame;

// What the user asked the window for: a run, or a check that writes nothing.
enum class RunKind { kRun, kCheck };

// The program's log display: a terminal, or the program window with its
// log pane (chosen by the build of each program). Print appends a coloured
// line to the log; SetTitle shows a line of text as the window's title;
// SetStatus and SetProgress show what the run is doing now, outside the log
// (in a terminal on the status line; in the window in its title, at most a
// few dozen times a second). All do nothing before Create and after the
// window was closed.
class COutputWindow {
 public:
  COutputWindow();
  // In a terminal: removes the status line and gives the title back as it
  // was before Create. In the window program: destroys the window if it
  // still exists.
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
  // A status line (CP932): the stage of the run and the file in hand.
  void SetStatus(const char* text);
  // A status line for the files of a row, `done` of `total` finished: as
  // SetStatus; the window adds the share done to its title (" (38%)") and
  // shows it on its taskbar button.
  void SetFileStatus(const char* text, int done, int total);
  // False where SetStatus shows nothing (a terminal whose standard error is
  // no terminal), so that a caller need not make the text.
  bool ShowsStatus() const;
  // A status line for a running link: percent 0 to 100, file and volume names.
  void SetProgress(int percent, const char* file, const char* volume);
  // Removes any status line, e.g. when the link has ended.
  void ClearProgress();
  // Shows the summary of a run (CP932 lines, each ending in a line feed)
  // apart from the log: in a terminal on standard error, after the status
  // line has been removed; in the window at the end of the log. Shown also
  // after the window was closed (then on standard error).
  void ShowSummary(const char* text);
  // News that needs no answer (the run waits for another run on its folder,
  // the run was interrupted), CP932: "[sonBinder] text" on standard error,
  // and in the window program also a blue line at the end of the log while
  // the window exists, quiet or not, so that a waiting window says why.
  void ShowNotice(const char* text);
  // Marks the window closed (in the window program: closes it as the user
  // would): later calls do nothing.
  void Close();
  // Writes out at once the log lines a terminal holds back for one write
  // (ui/terminal_log.h); the window shows every line as it is printed.
  void FlushLog();

  // True where the summary of every run belongs at the end of the log (the
  // window, which keeps its log on screen); a terminal shows it on request.
  bool ShowsSummaryInLog() const;
  // A run starts: the window takes no request for another run (F5, a
  // dropped script) until EndRun. The window starts in this state.
  void BeginRun();
  // The run has ended with `result`: `title` (CP932) is the window's title
  // from now on, at once; requests for another run are taken again. The
  // window's taskbar button shows the outcome (red after a failure), and
  // flashes when the window is not in front. A terminal keeps its own title.
  void EndRun(const char* title, StepResult result);
  // True once for each request for another run that the user made since
  // EndRun: `*script_path` is empty for the same project again (F5), or the
  // CP932 path of the script that was dropped on the window (a folder's
  // "Dir.hed"). `*kind` (when not null) is RunKind::kCheck for a check of
  // the same project (Shift+F5, the context menu's "チェック"), kRun
  // otherwise. A terminal never has one.
  bool TakeRunRequest(std::string* script_path, RunKind* kind = nullptr);
  // The report page the last run wrote (CP932 path; empty: none): the
  // window's context menu opens it with the system's browser
  // ("レポートを開く"). A terminal has no menu.
  void SetReportPage(const char* path);
  // Quiet: only problem lines (LogKindOfColour) are printed; the stage and
  // result lines are left out.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  bool created_ = false;
  bool closed_ = false;
  bool quiet_ = false;
  // The top-level window of the window display, owned; a terminal has none
  // and never uses it.
  [[maybe_unused]] COutputWindowFrame* frame_ = nullptr;
};

// Prints `text` in the colour of a line of `kind`.
inline void PrintLine(COutputWindow& window, const char* text, LogKind kind) {
  const LogColourParts colour = ColourOfLogKind(kind);
  window.Print(text, colour.red, colour.green, colour.blue);
}
