// The terminal on a Windows console. Text for a console is written as
// UTF-16 (WriteConsoleW), so it shows right under any console code page;
// text for a file or pipe is written as the UTF-8 bytes it is, line ends as
// on Linux, so redirected output is the same on both systems.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/console_style.h"
#include "platform/end_request.h"
#include "platform/folder_watch.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

volatile LONG g_close_requests = 0;
int g_forced_exit_code = 3;
// Written outside the handler only while no text is announced (length 0).
char g_forced_exit_text[512];
volatile LONG g_forced_exit_length = 0;
LONG g_close_requests_taken = 0;

bool IsConsole(DWORD which) {
  DWORD mode;
  HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

constexpr DWORD kVirtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING

// A console mode the program changed, to be put back at the end: one per
// output stream at most.
struct ChangedMode {
  HANDLE handle = nullptr;
  DWORD mode = 0;
};
ChangedMode g_changed_modes[2];
// The text attributes standard output had before a coloured write, while
// one is going (for the forced end, which may cut it short).
volatile LONG g_colouring = 0;
WORD g_plain_attributes = 0;

void RestoreConsole() {
  for (ChangedMode& changed : g_changed_modes) {
    if (changed.handle != nullptr) ::SetConsoleMode(changed.handle, changed.mode);
    changed.handle = nullptr;
  }
  if (::InterlockedExchange(&g_colouring, 0) != 0) {
    ::SetConsoleTextAttribute(::GetStdHandle(STD_OUTPUT_HANDLE), g_plain_attributes);
  }
}

// TERM set to "dumb" or to nothing refuses escape sequences; Windows
// consoles set no TERM.
bool TermRefusesEscapes() {
  wchar_t term[16];
  DWORD n = ::GetEnvironmentVariableW(L"TERM", term, 16);
  if (n > 0 && n < 16 && std::wstring(term) == L"dumb") return true;
  return n == 0 && ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;  // set, empty
}

// Escape sequences need a console that reads them (Windows 10 and later);
// older consoles show them as text. Asked once per stream; `slot` keeps the
// mode this changed.
ConsoleStyle AskStyle(DWORD which, int slot) {
  HANDLE handle = ::GetStdHandle(which);
  const bool refused = TermRefusesEscapes();
  ConsoleModeAnswers answers;
  DWORD mode = 0;
  answers.console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                    ::GetConsoleMode(handle, &mode) != 0;
  answers.had_escapes = (mode & kVirtualTerminal) != 0;
  if (answers.console && !answers.had_escapes && !refused) {
    answers.set_accepted = ::SetConsoleMode(handle, mode | kVirtualTerminal) != 0;
    DWORD after = 0;
    answers.escapes_after = ::GetConsoleMode(handle, &after) && (after & kVirtualTerminal) != 0;
  }
  const ConsoleStyleChoice choice = ChooseConsoleStyle(answers, refused);
  if (choice.restore_mode) {
    static bool registered = false;
    g_changed_modes[slot] = {handle, mode};
    if (!registered) std::atexit(RestoreConsole);
    registered = true;
  }
  return choice.style;
}

void WriteAll(DWORD which, const std::string& text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode;
  std::wstring wide;
  if (::GetConsoleMode(handle, &mode) && Utf8ToWide(text, &wide)) {
    size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
      if (!::WriteConsoleW(handle, wide.data() + done, chunk, &n, nullptr) || n == 0) return;
      done += n;
    }
    return;
  }
  size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 65536));
    // A closed pipe: the text is dropped, the run goes on.
    if (!::WriteFile(handle, text.data() + done, chunk, &n, nullptr) || n == 0) return;
    done += n;
  }
}

bool EndRequestOfEvent(DWORD event, EndRequest* request) {
  switch (event) {
    case CTRL_C_EVENT:
      *request = EndRequest::kInterrupt;
      return true;
    case CTRL_BREAK_EVENT:
      *request = EndRequest::kBreak;
      return true;
    case CTRL_CLOSE_EVENT:
      *request = EndRequest::kConsoleClosed;
      return true;
    case CTRL_LOGOFF_EVENT:
      *request = EndRequest::kAnyLogoff;
      return true;
    case CTRL_SHUTDOWN_EVENT:
      *request = EndRequest::kShutdown;
      return true;
    default:
      return false;
  }
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  EndRequest request;
  if (!EndRequestOfEvent(event, &request)) return FALSE;
  const EndAction action = ActionForEndRequest(request);
  // Handled: the system's own handler would end the process.
  if (action == EndAction::kIgnore) return TRUE;
  // The first request lets the run stop at its next pump and write what
  // it must; a second one ends the program at once.
  if (::InterlockedIncrement(&g_close_requests) >= 2) {
    const LONG length = ::InterlockedCompareExchange(&g_forced_exit_length, 0, 0);
    if (length > 0) WriteAll(STD_ERROR_HANDLE, std::string(g_forced_exit_text, length));
    // ExitProcess runs no exit handlers: the console is put back here.
    RestoreConsole();
    ::ExitProcess(static_cast<UINT>(g_forced_exit_code));
  }
  // A watch that waits for changes hears of the request at once.
  WakeFolderWatches();
  if (action == EndAction::kStopWithGrace) {
    // The system ends the process when this returns: give the run the
    // few seconds Windows allows to stop and write its timetables.
    ::Sleep(5000);
  }
  return TRUE;
}

}  // namespace

// The program's files are handles of their own, never the standard ones, and
// every write to a missing standard handle is dropped (WriteAll).
void EnsureStandardStreams() {}

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

// A set variable answers its size, 1 or more even when it is empty.
bool ColourDisabled() { return ::GetEnvironmentVariableW(L"NO_COLOR", nullptr, 0) > 0; }

ConsoleStyle StdoutStyle() {
  static const ConsoleStyle style = AskStyle(STD_OUTPUT_HANDLE, 0);
  return style;
}

ConsoleStyle StderrStyle() {
  // After standard output: on one console the mode that asking it set is
  // found already on here, and put back once.
  StdoutStyle();
  static const ConsoleStyle style = AskStyle(STD_ERROR_HANDLE, 1);
  return style;
}

// Windows consoles set no TERM: what decides is whether the console reads
// escape sequences. A TERM set to "dumb" or to nothing still turns them off.
bool TerminalTakesEscapes() {
  return StdoutStyle() == ConsoleStyle::kEscapes || StderrStyle() == ConsoleStyle::kEscapes;
}

void WriteStdoutInColour(const std::string& text, int colour) {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (colour == 0 || StdoutStyle() != ConsoleStyle::kAttributes ||
      !::GetConsoleScreenBufferInfo(handle, &info)) {
    WriteAll(STD_OUTPUT_HANDLE, text);
    return;
  }
  // The background stays; the foreground becomes the bright basic colour.
  g_plain_attributes = info.wAttributes;
  WORD attributes = static_cast<WORD>(info.wAttributes & ~0x000F) | FOREGROUND_INTENSITY;
  if (colour & 1) attributes |= FOREGROUND_RED;
  if (colour & 2) attributes |= FOREGROUND_GREEN;
  if (colour & 4) attributes |= FOREGROUND_BLUE;
  ::InterlockedExchange(&g_colouring, 1);
  ::SetConsoleTextAttribute(handle, attributes);
  // The line end in the plain attributes, so that an interrupt after it
  // leaves no coloured prompt.
  const size_t body = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  WriteAll(STD_OUTPUT_HANDLE, text.substr(0, body));
  ::SetConsoleTextAttribute(handle, g_plain_attributes);
  ::InterlockedExchange(&g_colouring, 0);
  WriteAll(STD_OUTPUT_HANDLE, text.substr(body));
}

// The console's window width, asked each time: it is cheap, and no signal
// tells of a resize.
int StderrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void WatchTerminalSize() {}

void WriteStdout(const std::string& text) { WriteAll(STD_OUTPUT_HANDLE, text); }
namespace {
void (*g_before_stderr_write)() = nullptr;
}  // namespace

void SetBeforeStderrWrite(void (*hook)()) { g_before_stderr_write = hook; }

void WriteStderr(const std::string& text) {
  if (g_before_stderr_write != nullptr) g_before_stderr_write();
  WriteAll(STD_ERROR_HANDLE, text);
}

void WaitForEnter() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return;
  DWORD mode;
  if (::GetConsoleMode(in, &mode)) {
    wchar_t c;
    DWORD n;
    while (::ReadConsoleW(in, &c, 1, &n, nullptr) && n == 1) {
      if (c == L'\n' || c == L'\r') return;
    }
    return;
  }
  char c;
  DWORD n;
  while (::ReadFile(in, &c, 1, &n, nullptr) && n == 1) {
    if (c == '\n') return;
  }
}

void SetForcedExitText(const std::string& text) {
  ::InterlockedExchange(&g_forced_exit_length, 0);
  const size_t length = std::min(text.size(), sizeof(g_forced_exit_text) - 1);
  std::copy(text.data(), text.data() + length, g_forced_exit_text);
  ::InterlockedExchange(&g_forced_exit_length, static_cast<LONG>(length));
}

void InstallCloseHandlers(int forced_exit_code) {
  g_forced_exit_code = forced_exit_code;
  ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

bool TakeCloseRequest() {
  LONG requests = ::InterlockedCompareExchange(&g_close_requests, 0, 0);
  if (requests > g_close_requests_taken) {
    ++g_close_requests_taken;
    return true;
  }
  return false;
}

}  // namespace platform
