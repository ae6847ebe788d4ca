// Notices of the window program: a modal message box under its caption,
// with one OK button and the error icon (every modal notice tells of an
// error), brought to the foreground; owned by the log window once there is
// one, so that it stands over it, and above all other windows before. A program started by tests
// with SONBINDER_TEST_NO_MESSAGE_BOX set writes "caption text" to standard error instead and goes
// on at once, so that tests that expect no box need no one to dismiss it; so does a program that
// made its notices unattended.
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/notice.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

bool g_unattended = false;
HWND g_owner = nullptr;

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
  // An owner that is gone (the window was closed) would take the box with
  // it: the box then stands alone.
  HWND owner = g_owner != nullptr && ::IsWindow(g_owner) ? g_owner : nullptr;
  ::MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner != nullptr ? 0 : MB_TOPMOST));
}

void SetNoticeOwner(void* window) { g_owner = static_cast<HWND>(window); }

// News that needs no answer must not stop the run behind a modal box: it
// goes to the error stream, as in a terminal.
void ShowNotice(const char* caption, const char* text) { WriteStderr(NoticeText(caption, text)); }

void WriteDebugOutput(const char* text) { ::OutputDebugStringW(Wide(text).c_str()); }

}  // namespace platform
