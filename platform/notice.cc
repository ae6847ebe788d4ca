#include "platform/notice.h"

#include <string>

#include "platform/console.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

bool g_unattended = false;

}  // namespace

void SetNoticesUnattended() { g_unattended = true; }

void ShowModalNotice(const char* caption, const char* text) {
  // The message keeps its own line feeds; other control bytes are shown.
  std::string line = EscapeControlBytes(Cp932ToUtf8ForDisplay(caption ? caption : ""), false);
  line += ' ';
  line += EscapeControlBytes(Cp932ToUtf8ForDisplay(text ? text : ""), true);
  line += '\n';
  WriteStderr(line);
  if (!g_unattended && StdinIsTerminal() && StderrIsTerminal()) WaitForEnter();
}

void WriteDebugOutput(const char* text) { WriteStderr(Cp932ToUtf8ForDisplay(text ? text : "")); }

}  // namespace platform
