/*
 * Writes notices and debug text to the error stream, with a wait for Enter after modal ones when
 * someone can answer.
 */
#include "platform/notice.h"

#include <string>

#include "platform/console.h"
#include "platform/text_encoding.h"

// Notices on the terminal (the console programs and the tests).
namespace platform {
namespace {

// Once set, stays set until the process ends.
bool g_unattended = false;

}  // namespace

void SetNoticesUnattended() { g_unattended = true; }

void ShowModalNotice(const char* caption, const char* text) {
  WriteStderr(NoticeText(caption, text));
  if (!g_unattended && StdinIsTerminal() && StderrIsTerminal()) WaitForEnter();
}

void ShowNotice(const char* caption, const char* text) { WriteStderr(NoticeText(caption, text)); }

void SetNoticeOwner(void*) {}

// Null is written as empty text.
void WriteDebugOutput(const char* text) { WriteStderr(Cp932ToUtf8ForDisplay(text ? text : "")); }

}  // namespace platform
