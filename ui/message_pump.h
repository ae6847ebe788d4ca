#pragma once

// Handles at most one pending display event without waiting. False once for
// every time the user closed the window (in a terminal: SIGINT, SIGTERM or
// SIGHUP); true otherwise.
bool PumpMessages();
