#pragma once

// The modal notice and the debug output of the program. Texts are CP932.
namespace platform {

// Shows `text` under `caption` and returns once the user has acknowledged
// it: "caption text" on the console's error stream, with control bytes
// shown as \xNN (line feeds of `text` kept), and a wait for Enter only when
// the console's input and error streams are both terminals.
// After SetNoticesUnattended, no notice waits.
void ShowModalNotice(const char* caption, const char* text);
// Makes every later notice a line on the console's error stream that waits
// for nobody: for the command-line tools, which must not stop for a key
// when a message of the program's own code is shown.
void SetNoticesUnattended();
// Text for a developer on the console's error stream; no line end added.
void WriteDebugOutput(const char* text);

}  // namespace platform
