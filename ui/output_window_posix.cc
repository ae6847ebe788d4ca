// The output window as a terminal program: log lines go to standard output,
// the title and a status line to standard error when it is a terminal.
#include <string>

#include "platform/console.h"
#include "platform/text_encoding.h"
#include "ui/output_window.h"

namespace {

// The status line shown at the bottom of the terminal, or empty.
std::string g_status;

void EraseStatus() {
  if (!g_status.empty()) platform::WriteStderr("\r\x1b[2K");
}

void DrawStatus() {
  if (!g_status.empty()) platform::WriteStderr("\r\x1b[2K" + g_status);
}

std::string ProgressBar(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  constexpr int kWidth = 24;
  int filled = percent * kWidth / 100;
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  bar += "] ";
  bar += std::to_string(percent);
  bar += '%';
  return bar;
}

}  // namespace

COutputWindow::COutputWindow() = default;

COutputWindow::~COutputWindow() { ClearProgress(); }

bool COutputWindow::Create() {
  platform::InstallCloseHandlers();
  created_ = true;
  return true;
}

void COutputWindow::Print(const char* text, int red, int green, int blue) {
  if (!created_ || closed_) return;
  std::string line = platform::Cp932ToUtf8ForDisplay(text ? text : "");
  bool colour = platform::StdoutIsTerminal() && !platform::ColourDisabled();
  std::string out;
  if (colour) {
    out = "\x1b[38;2;" + std::to_string(red & 0xFF) + ";" + std::to_string(green & 0xFF) + ";" +
          std::to_string(blue & 0xFF) + "m" + line + "\x1b[0m\n";
  } else {
    out = line + "\n";
  }
  bool status_shown = platform::StderrIsTerminal() && !g_status.empty();
  if (status_shown) EraseStatus();
  platform::WriteStdout(out);
  if (status_shown) DrawStatus();
}

void COutputWindow::SetTitle(const char* text) {
  if (!created_ || closed_ || !platform::StderrIsTerminal()) return;
  std::string title = platform::Cp932ToUtf8ForDisplay(text ? text : "");
  platform::WriteStderr("\x1b]0;" + title + "\x07");
  g_status = title;
  DrawStatus();
}

void COutputWindow::SetProgress(int percent, const char* file, const char* volume) {
  if (!created_ || closed_ || !platform::StderrIsTerminal()) return;
  g_status = ProgressBar(percent) + "  " + platform::Cp932ToUtf8ForDisplay(file ? file : "") +
             " -> " + platform::Cp932ToUtf8ForDisplay(volume ? volume : "");
  DrawStatus();
}

void COutputWindow::ClearProgress() {
  if (!platform::StderrIsTerminal() || g_status.empty()) return;
  EraseStatus();
  g_status.clear();
}

void COutputWindow::Close() { closed_ = true; }
