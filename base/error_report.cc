#include "base/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#ifndef NDEBUG
#include <cstdlib>
#include <thread>
#endif

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/notice.h"
#include "platform/text_encoding.h"

namespace {

// Each function formats into an area of its own; longer text is cut at
// 1023 bytes rather than written past the area.
char g_error_area[1024];
char g_debug_area[1024];

bool g_listing = false;
// Where listed lines go; null: standard error.
void (*g_list_log)(const char*) = nullptr;
int g_problem_count = 0;
std::string g_problem_place;
void (*g_echo)(const char*) = nullptr;
void (*g_detail_log)(const char*) = nullptr;
void (*g_record)(const char*) = nullptr;

// One listed line: the current place before a text that names none,
// control bytes shown.
void WriteListedLine(const char* text) {
  std::string line = text != nullptr ? text : "";
  if (!g_problem_place.empty() && line.compare(0, 1, "[") != 0) {
    line = "[" + g_problem_place + "]" + line;
  }
  if (g_record != nullptr) g_record(line.c_str());
  // Control bytes are single bytes below 0x20 in CP932 as in UTF-8: the
  // escape is the same on either text.
  if (g_list_log != nullptr) {
    g_list_log(platform::EscapeControlBytes(line, false).c_str());
  } else {
    platform::WriteStderr(
        platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(line), false) + "\n");
  }
}

#ifndef NDEBUG
// The channel is the program thread's alone (the display and the boxes are
// not safe from other threads). Static initialisers run on that thread, so
// it is the one that started the program.
const std::thread::id g_program_thread = std::this_thread::get_id();
#endif

// A debug build stops at once when a message is shown from another thread:
// the encoding threads, the cache's sender and Packwright's worker hand what
// they meet back to the program's thread instead.
void CheckProgramThread(const char* what) {
#ifndef NDEBUG
  if (std::this_thread::get_id() == g_program_thread) return;
  platform::WriteStderr(std::string(what) + " called off the program's thread\n");
  std::abort();
#else
  (void)what;
#endif
}

}  // namespace

bool ErrorBox(const char* format, ...) {
  CheckProgramThread("ErrorBox");
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_error_area, sizeof(g_error_area), format, args);
  va_end(args);
  if (g_listing) {
    ReportProblem(g_error_area);
  } else {
    if (g_record != nullptr) g_record(g_error_area);
    if (g_echo != nullptr) g_echo(g_error_area);
    platform::ShowModalNotice("[sonBinder]", g_error_area);
  }
  return false;
}

void ProblemDetail(const char* format, ...) {
  CheckProgramThread("ProblemDetail");
  // An area of its own: a detail is often formatted from the text of the
  // message just shown.
  static char area[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(area, sizeof(area), format, args);
  va_end(args);
  if (g_listing) {
    WriteListedLine(area);
    return;
  }
  if (g_record != nullptr) g_record(area);
  if (g_detail_log != nullptr) {
    g_detail_log(area);
  } else {
    platform::WriteStderr(
        platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(area), false) + "\n");
  }
}

void SetProblemDetailLog(void (*log)(const char* text)) { g_detail_log = log; }

void SetErrorEcho(void (*echo)(const char* text)) { g_echo = echo; }

void SetProblemRecord(void (*record)(const char* text)) { g_record = record; }

void RecordProblem(const char* text) {
  CheckProgramThread("RecordProblem");
  if (g_record != nullptr) g_record(text != nullptr ? text : "");
}

void ReportNotice(const char* format, ...) {
  CheckProgramThread("ReportNotice");
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_error_area, sizeof(g_error_area), format, args);
  va_end(args);
  platform::ShowNotice("[sonBinder]", g_error_area);
}

void SetForcedEndNotice(const char* text) {
  platform::SetForcedExitText(platform::NoticeText("[sonBinder]", text));
}

void ListProblems(bool on, void (*log)(const char* line)) {
  g_listing = on;
  g_list_log = on ? log : nullptr;
}

void SetProblemPlace(const char* place) { g_problem_place = place != nullptr ? place : ""; }

int GetProblemCount() { return g_problem_count; }

void ReportProblem(const char* text) {
  CheckProgramThread("ReportProblem");
  ++g_problem_count;
  WriteListedLine(text);
}

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_debug_area, sizeof(g_debug_area), format, args);
  va_end(args);
  platform::WriteDebugOutput(g_debug_area);
}

void ShowLastError() {
  // The system's text is shown as it is, never used as a format.
  std::string text = platform::LastSystemErrorText();
  ErrorBox("%s", text.c_str());
}
