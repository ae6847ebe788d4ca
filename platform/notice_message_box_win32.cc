// Notices of the window program: a modal message box under its caption,
// with one OK button and no icon, above all other windows and brought to
// the foreground, without owner. A program started by tests with
// SONBINDER_TEST_NO_MESSAGE_BOX set writes "caption text" to standard error
// instead and goes on at once, so that tests that expect no box need no one
// to dismiss it; so does a program that made its notices unattended.
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/notice.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

bool g_unattended = false;

std::wstring Wide(const char* text) {
  std::wstring wide;
  if (!Cp932ToWide(text != nullptr ? text : "", &wide)) {
    // Bytes that are not CP932 are still shown, as \xNN.
    Utf8ToWide(Cp932ToUtf8ForDisplay(text != nullptr ? text : ""), &wide);
  }
  return wide;
}

bool BoxesSwitchedOff() {
  return ::GetEnvironmentVariableW(L"SONBINDER_TEST_NO_MESSAGE_BOX", nullptr, 0) > 0;
}

}  // namespace

void SetNoticesUnattended() { g_unattended = true; }

void ShowModalNotice(const char* caption, const char* text) {
  if (g_unattended || BoxesSwitchedOff()) {
    WriteStderr(NoticeText(caption, text));
    return;
  }
  ::MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

// News that needs no answer must not stop the run behind a modal box: it
// goes to the error stream, as in a terminal.
void ShowNotice(const char* caption, const char* text) { WriteStderr(NoticeText(caption, text)); }

void WriteDebugOutput(const char* text) { ::OutputDebugStringW(Wide(text).c_str()); }

}  // namespace platform
