#pragma once

#include <string>

// The modal notice and the debug output of the program. Texts are CP932.
namespace platform {

// Shows `text` under `caption` and returns once the user has acknowledged
// it: "caption text" on the console's error stream, with control bytes
// shown as \xNN (line feeds of `text` kept), and a wait for Enter only when
// the console's input and error streams are both terminals.
// After SetNoticesUnattended, no notice waits.
void ShowModalNotice(const char* caption, const char* text);
// Shows `text` under `caption` the same way, but never waits: for news that
// needs no answer (the run was interrupted, the run waits for another).
void ShowNotice(const char* caption, const char* text);
// Makes every later notice a line on the console's error stream that waits
// for nobody: for the command-line tools, which must not stop for a key
// when a message of the program's own code is shown.
void SetNoticesUnattended();
// The line, as UTF-8 for the console, that ShowNotice writes for `caption`
// and `text`: for text that must be ready before it can be shown (from a
// signal handler, SetForcedExitText).
std::string NoticeText(const char* caption, const char* text);
// The window that modal notices stand over (the window program's log
// window, a system window handle), or null for none: a message box is then
// owned by it. The console programs ignore it.
void SetNoticeOwner(void* window);
// Text for a developer on the console's error stream; no line end added.
void WriteDebugOutput(const char* text);

}  // namespace platform
