#pragma once

// Handles at most one pending display event without waiting. False once for
// every time the user closed the window; true otherwise.
bool PumpMessages();

// Keeps the finished program's log open until the user closes the window
// (at once where the log stays on screen anyway, as in a terminal).
void WaitUntilClosed();
