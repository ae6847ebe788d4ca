#pragma once

#include "printf_format.h"

// The component's one last-message text, shared by every compile in the
// library. Messages are formatted in a fixed area of 1024 bytes: a longer
// result is cut to at most 1023 bytes, never inside a double-byte character.
// Not reentrant; Compile runs on one thread at a time.

// Replaces the last-message text by the formatted message; always false, so
// that a caller reports and fails in one step.
bool SetLastMessage(const char* format, ...) SONBINDER_PRINTF(1, 2);

// The last-message text: empty until the first message, then valid and
// unchanged until the next SetLastMessage.
const char* GetLastMessage();
