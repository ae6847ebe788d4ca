#pragma once

// Handles at most one pending display event without waiting. False once for
// every time the user closed the window (in a terminal: SIGINT, SIGTERM or
// SIGHUP); true otherwise.
bool PumpMessages();

// Keeps the finished program's log open until the user closes the window.
// In a terminal the log stays on screen, so this returns at once.
void WaitUntilClosed();
