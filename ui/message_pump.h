#pragma once

#include <functional>

// Handles at most one pending display event without waiting. False once for
// every time the user closed the window; true otherwise.
bool PumpMessages();

// Keeps the finished program's log open until the user closes the window
// (at once where the log stays on screen anyway, as in a terminal).
void WaitUntilClosed();
// Waits as WaitUntilClosed does, but answers true as soon as `requested()`
// answers true (asked before the wait and after every event); false once
// the window was closed, or at once where there is no window to wait for.
bool WaitUntilClosedOr(const std::function<bool()>& requested);
