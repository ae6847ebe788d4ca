#pragma once

// The modal notice and the debug output of the program. Texts are CP932.
namespace platform {

// Shows `text` under `caption` and returns once the user has acknowledged it.
// In a terminal: "caption text" on standard error, and the wait for Enter
// happens only when standard input and standard error are terminals.
void ShowModalNotice(const char* caption, const char* text);
// Shows `text` under `caption` the same way, but never waits: for news that
// needs no answer (the run was interrupted, the run waits for another).
void ShowNotice(const char* caption, const char* text);
// Text for a developer (standard error in a terminal); no line end added.
void WriteDebugOutput(const char* text);

}  // namespace platform
