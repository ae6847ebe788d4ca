#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/console.h"
#include "platform/folder_watch.h"

// The user closes a terminal program with SIGINT, SIGTERM or SIGHUP.
namespace platform {
namespace {

std::atomic<int> g_close_requests{0};
std::atomic<int> g_close_requests_taken{0};
// Set by SIGWINCH: the cached width is measured again before its next use.
std::atomic<bool> g_size_changed{true};
int g_columns = 0;

void OnResize(int) { g_size_changed.store(true); }
// Written before the handlers are installed, read only by them.
volatile sig_atomic_t g_forced_exit_code = 1;

// Written outside the handlers only while no text is announced (length 0).
char g_forced_exit_text[512];
volatile sig_atomic_t g_forced_exit_length = 0;

void OnCloseSignal(int) {
  // The first request lets the run stop at its next pump and write what it
  // must; a second one ends the program at once.
  if (g_close_requests.fetch_add(1) >= 1) {
    if (g_forced_exit_length > 0) {
      ssize_t ignored = ::write(2, g_forced_exit_text, static_cast<size_t>(g_forced_exit_length));
      (void)ignored;
    }
    _exit(g_forced_exit_code);
  }
  // A watch that waits for changes hears of the request at once.
  WakeFolderWatches();
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed stream: the text is dropped, the run goes on
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void SetForcedExitText(const std::string& text) {
  g_forced_exit_length = 0;
  const size_t length =
      text.size() < sizeof(g_forced_exit_text) ? text.size() : sizeof(g_forced_exit_text) - 1;
  ::memcpy(g_forced_exit_text, text.data(), length);
  g_forced_exit_length = static_cast<sig_atomic_t>(length);
}

void EnsureStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so the null device takes
    // exactly this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool StdinIsTerminal() { return ::isatty(0) == 1; }
bool StdoutIsTerminal() { return ::isatty(1) == 1; }
bool StderrIsTerminal() { return ::isatty(2) == 1; }
bool ColourDisabled() { return ::getenv("NO_COLOR") != nullptr; }

bool TerminalTakesEscapes() {
  const char* term = ::getenv("TERM");
  return term != nullptr && term[0] != '\0' && ::strcmp(term, "dumb") != 0;
}

ConsoleStyle StdoutStyle() {
  return StdoutIsTerminal() && TerminalTakesEscapes() ? ConsoleStyle::kEscapes
                                                      : ConsoleStyle::kPlain;
}

ConsoleStyle StderrStyle() {
  return StderrIsTerminal() && TerminalTakesEscapes() ? ConsoleStyle::kEscapes
                                                      : ConsoleStyle::kPlain;
}

// A terminal has no text attributes of its own apart from escapes.
void WriteStdoutInColour(const std::string& text, int) { WriteStdout(text); }

int StderrColumns() {
  if (g_size_changed.exchange(false)) {
    struct winsize size = {};
    g_columns = ::ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  }
  return g_columns;
}

void WatchTerminalSize() {
  struct sigaction sa = {};
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
}

void WriteStdout(const std::string& text) { WriteAll(1, text); }
namespace {
void (*g_before_stderr_write)() = nullptr;
}  // namespace

void SetBeforeStderrWrite(void (*hook)()) { g_before_stderr_write = hook; }

void WriteStderr(const std::string& text) {
  if (g_before_stderr_write != nullptr) g_before_stderr_write();
  WriteAll(2, text);
}

void WaitForEnter() {
  char c;
  for (;;) {
    ssize_t n = ::read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') return;
  }
}

void InstallCloseHandlers(int forced_exit_code) {
  g_forced_exit_code = forced_exit_code;
  struct sigaction sa = {};
  sa.sa_handler = OnCloseSignal;
  sa.sa_flags = SA_RESTART;  // a close request must not break a system call
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A reader that went away (`sonbinder Dir.hed | head`) must not kill the
  // run before it has written its timetables: writes then just fail.
  signal(SIGPIPE, SIG_IGN);
}

bool TakeCloseRequest() {
  int taken = g_close_requests_taken.load();
  if (g_close_requests.load() > taken) {
    g_close_requests_taken.store(taken + 1);
    return true;
  }
  return false;
}

}  // namespace platform
