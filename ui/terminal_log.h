#pragma once

// The log lines the terminal display holds back, so that a run over
// thousands of files writes its log in a few large writes instead of one
// write per line (ui/output_window_terminal.cc). They go out at every stage
// and problem line, once they fill a block, once the first of them has
// waited kTerminalLogWaitMs, before anything is written to standard error
// (a message, a notice, the status line, the summary), and at the end; so
// a watcher of the log sees the run's progress within that wait.
constexpr int kTerminalLogWaitMs = 100;

// Writes the held lines now.
void FlushTerminalLog();
// Writes the held lines when the first of them has waited kTerminalLogWaitMs
// (the event pump asks between files and while it waits).
void FlushTerminalLogWhenDue();
