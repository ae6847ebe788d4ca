// The output window as a terminal program: log lines go to standard output,
// the title and a status line to standard error when it is a terminal.
#include <string>

#include "platform/console.h"
#include "ui/output_window.h"
#include "ui/terminal_text.h"

namespace {

// The status line shown at the bottom of the terminal, or empty.
std::string g_status;

void EraseStatus() {
  if (!g_status.empty()) platform::WriteStderr("\r\x1b[2K");
}

void DrawStatus() {
  if (!g_status.empty()) platform::WriteStderr("\r\x1b[2K" + g_status);
}

}  // namespace

COutputWindow::COutputWindow() = default;

COutputWindow::~COutputWindow() { ClearProgress(); }

bool COutputWindow::Create(int forced_exit_code) {
  platform::InstallCloseHandlers(forced_exit_code);
  created_ = true;
  return true;
}

void COutputWindow::Print(const char* text, int red, int green, int blue) {
  if (!created_ || closed_) return;
  bool colour = platform::StdoutIsTerminal() && !platform::ColourDisabled();
  std::string line = TerminalLogLine(text, red, green, blue, colour);
  bool status_shown = platform::StderrIsTerminal() && !g_status.empty();
  if (status_shown) EraseStatus();
  platform::WriteStdout(line);
  if (status_shown) DrawStatus();
}

void COutputWindow::SetTitle(const char* text) {
  if (!created_ || closed_ || !platform::StderrIsTerminal()) return;
  std::string title = TerminalText(text);
  platform::WriteStderr("\x1b]0;" + title + "\x07");
  g_status = title;
  DrawStatus();
}

void COutputWindow::SetProgress(int percent, const char* file, const char* volume) {
  if (!created_ || closed_ || !platform::StderrIsTerminal()) return;
  g_status = TerminalProgressLine(percent, file, volume);
  DrawStatus();
}

void COutputWindow::ClearProgress() {
  if (!platform::StderrIsTerminal() || g_status.empty()) return;
  EraseStatus();
  g_status.clear();
}

void COutputWindow::Close() { closed_ = true; }
