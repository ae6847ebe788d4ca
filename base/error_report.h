#pragma once

#include "printf_format.h"

// The program's one channel to the user for failures. The message is shown
// under the caption "[sonBinder]" and the run goes on only once the user
// has acknowledged it. Formatted messages hold at most 1023 bytes.
bool ErrorBox(const char* format, ...) SONBINDER_PRINTF(1, 2);  // always false
// A line for a developer on the debug output; no line end is added.
void DebugPrint(const char* format, ...) SONBINDER_PRINTF(1, 2);
// Shows the system's text for the last failed system call with ErrorBox.
void ShowLastError();
