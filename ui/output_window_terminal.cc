// The output window as a terminal program: log lines go to standard output,
// the title and a status line to standard error when it is a terminal that
// takes escape sequences.
#include <chrono>
#include <string>

#include "base/error_report.h"
#include "platform/console.h"
#include "platform/text_encoding.h"
#include "ui/output_window.h"
#include "ui/terminal_log.h"
#include "ui/terminal_text.h"

namespace {

// The status line shown at the bottom of the terminal, or empty.
std::string g_status;
// Standard error is a terminal that takes escape sequences (set by Create).
bool g_status_terminal = false;
// Log lines are coloured: standard output is such a terminal and NO_COLOR
// is unset (set by Create, so that a line costs no terminal check).
bool g_colour_log = false;
// Log lines are coloured through the console's text attributes instead: a
// console that reads no escape sequences (set by Create).
bool g_attribute_log = false;
// The terminal's title was pushed on its title stack and must be popped.
bool g_title_saved = false;

// Log lines held back (ui/terminal_log.h), and since when the first waits.
std::string g_held_log;
std::chrono::steady_clock::time_point g_held_since;
// Held lines go out in blocks of about this size at most.
constexpr size_t kHeldLogBytes = 64 * 1024;

void HoldLogLine(const char* text, int red, int green, int blue, bool now) {
  if (g_held_log.empty()) g_held_since = std::chrono::steady_clock::now();
  AppendTerminalLogLine(&g_held_log, text, red, green, blue, g_colour_log);
  if (now || g_held_log.size() >= kHeldLogBytes) FlushTerminalLog();
}

void EraseStatus() {
  if (!g_status.empty()) platform::WriteStderr("\r\x1b[2K");
}

void DrawStatus() {
  if (g_status.empty()) return;
  // One column is kept free: a line that fills the last one wraps on many
  // terminals, and the next erase would leave its first part behind.
  const int columns = platform::StderrColumns();
  const std::string shown = columns > 1 ? CutToColumns(g_status, columns - 1) : g_status;
  platform::WriteStderr("\r\x1b[2K" + shown);
}

}  // namespace

void FlushTerminalLog() {
  if (g_held_log.empty()) return;
  std::string lines;
  lines.swap(g_held_log);
  platform::WriteStdout(lines);
  // The block's memory is kept for the next lines.
  lines.clear();
  g_held_log.swap(lines);
}

void FlushTerminalLogWhenDue() {
  if (!g_held_log.empty() && std::chrono::steady_clock::now() - g_held_since >=
                                 std::chrono::milliseconds(kTerminalLogWaitMs)) {
    FlushTerminalLog();
  }
}

COutputWindow::COutputWindow() = default;

COutputWindow::~COutputWindow() {
  FlushTerminalLog();
  platform::SetBeforeStderrWrite(nullptr);
  ClearProgress();
  if (g_title_saved) platform::WriteStderr("\x1b[23;0t");  // xterm: pop the saved title
  g_title_saved = false;
}

bool COutputWindow::Create(int forced_exit_code) {
  platform::InstallCloseHandlers(forced_exit_code);
  // Held log lines go out before any message, notice or status line.
  platform::SetBeforeStderrWrite(FlushTerminalLog);
  // A console that reads no escape sequences gets none: no status line, no
  // title, colours only through its text attributes.
  g_status_terminal = platform::StderrStyle() == platform::ConsoleStyle::kEscapes;
  const platform::ConsoleStyle log_style = platform::StdoutStyle();
  g_colour_log = log_style == platform::ConsoleStyle::kEscapes && !platform::ColourDisabled();
  g_attribute_log = log_style == platform::ConsoleStyle::kAttributes && !platform::ColourDisabled();
  if (g_status_terminal) {
    platform::WatchTerminalSize();
    platform::WriteStderr("\x1b[22;0t");  // xterm: push the title, restored at the end
    g_title_saved = true;
  }
  created_ = true;
  return true;
}

void COutputWindow::Print(const char* text, int red, int green, int blue) {
  if (!created_ || closed_) return;
  const LogKind kind = LogKindOfColour(red, green, blue);
  if (quiet_ && kind != LogKind::kProblem) return;
  bool status_shown = g_status_terminal && !g_status.empty();
  if (status_shown) EraseStatus();  // writes out the held lines first
  if (g_attribute_log) {
    // Coloured through the console's attributes: each line at once, after
    // the held ones.
    FlushTerminalLog();
    platform::WriteStdoutInColour(TerminalLogLine(text, red, green, blue, g_colour_log),
                                  TerminalBasicColour(red, green, blue));
  } else {
    // Stage and problem lines, and every line under a status line, go out at once.
    HoldLogLine(text, red, green, blue, status_shown || kind != LogKind::kResult);
  }
  if (status_shown) DrawStatus();
}

void COutputWindow::SetTitle(const char* text) {
  if (!created_ || closed_ || !g_status_terminal) return;
  std::string title = TerminalText(text);
  platform::WriteStderr("\x1b]0;" + title + "\x07");
  g_status = title;
  DrawStatus();
}

void COutputWindow::SetStatus(const char* text) {
  if (!created_ || closed_ || !g_status_terminal) return;
  g_status = TerminalText(text);
  DrawStatus();
}

void COutputWindow::SetFileStatus(const char* text, int, int) { SetStatus(text); }
bool COutputWindow::ShowsStatus() const { return created_ && !closed_ && g_status_terminal; }

void COutputWindow::SetProgress(int percent, const char* file, const char* volume) {
  if (!created_ || closed_ || !g_status_terminal) return;
  g_status = TerminalProgressLine(percent, file, volume);
  DrawStatus();
}

void COutputWindow::ClearProgress() {
  if (!g_status_terminal || g_status.empty()) return;
  EraseStatus();
  g_status.clear();
}

void COutputWindow::ShowSummary(const char* text) {
  if (!created_) return;
  ClearProgress();
  platform::WriteStderr(
      platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(text ? text : ""), true));
}

void COutputWindow::ShowNotice(const char* text) {
  ReportNotice("%s", text != nullptr ? text : "");
}

void COutputWindow::FlushLog() { FlushTerminalLog(); }

void COutputWindow::Close() {
  FlushTerminalLog();
  closed_ = true;
}

bool COutputWindow::ShowsSummaryInLog() const { return false; }

// The summary's last line names the page; there is no menu to open it from.
void COutputWindow::SetReportPage(const char*) {}

void COutputWindow::BeginRun() {}

void COutputWindow::EndRun(const char*, StepResult) { FlushTerminalLog(); }

bool COutputWindow::TakeRunRequest(std::string*, RunKind*) { return false; }
