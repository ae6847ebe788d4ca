#include "platform/notice.h"

#include <string>

#include "platform/console.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

bool g_unattended = false;

std::string NoticeLine(const char* caption, const char* text) {
  // The message keeps its own line feeds; other control bytes are shown.
  std::string line = EscapeControlBytes(Cp932ToUtf8ForDisplay(caption ? caption : ""), false);
  line += ' ';
  line += EscapeControlBytes(Cp932ToUtf8ForDisplay(text ? text : ""), true);
  line += '\n';
  return line;
}

}  // namespace

void SetNoticesUnattended() { g_unattended = true; }

void ShowModalNotice(const char* caption, const char* text) {
  WriteStderr(NoticeLine(caption, text));
  if (!g_unattended && StdinIsTerminal() && StderrIsTerminal()) WaitForEnter();
}

void ShowNotice(const char* caption, const char* text) { WriteStderr(NoticeLine(caption, text)); }

std::string NoticeText(const char* caption, const char* text) { return NoticeLine(caption, text); }

void WriteDebugOutput(const char* text) { WriteStderr(Cp932ToUtf8ForDisplay(text ? text : "")); }

}  // namespace platform
