#include "base/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/notice.h"

namespace {

// Each function formats into an area of its own; longer text is cut at
// 1023 bytes rather than written past the area.
char g_error_area[1024];
char g_debug_area[1024];

}  // namespace

bool ErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_error_area, sizeof(g_error_area), format, args);
  va_end(args);
  platform::ShowModalNotice("[sonBinder]", g_error_area);
  return false;
}

void ReportNotice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_error_area, sizeof(g_error_area), format, args);
  va_end(args);
  platform::ShowNotice("[sonBinder]", g_error_area);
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
