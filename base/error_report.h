#pragma once

#include "printf_format.h"

// The program's one channel to the user for failures. The message is shown
// under the caption "[sonBinder]" and the run goes on only once the user
// has acknowledged it. Formatted messages hold at most 1023 bytes.
// Everything here is the program thread's (the thread that started the
// program): a debug build stops, with a line on standard error, when
// another thread calls ErrorBox, ReportNotice or ReportProblem.
bool ErrorBox(const char* format, ...) SONBINDER_PRINTF(1, 2);  // always false
// Gives the text of every later ErrorBox (CP932, formatted) to `echo` as
// well, before the notice is shown: the window program keeps it in its log,
// where it stays after the box is dismissed. Null: no echo (the default).
void SetErrorEcho(void (*echo)(const char* text));
// Shows a message under "[sonBinder]" like ErrorBox, without waiting for
// the user: news that needs no answer.
void ReportNotice(const char* format, ...) SONBINDER_PRINTF(1, 2);
// The notice shown when a second interrupt ends the program at once (the
// first one lets the run stop and tell it with ReportNotice).
void SetForcedEndNotice(const char* text);
// A line for a developer on the debug output; no line end is added.
void DebugPrint(const char* format, ...) SONBINDER_PRINTF(1, 2);
// Shows the system's text for the last failed system call with ErrorBox.
void ShowLastError();

// A check-only run lists every problem instead of stopping at the first.
// While listing is on, ErrorBox writes its message as one line on standard
// error, without caption and without waiting, and counts it.
void ListProblems(bool on);
// Writes one problem line (CP932; control bytes and line ends are shown as
// \xNN, so it stays one line) on standard error and counts it. A text that
// does not begin with '[' gets the current place in brackets before it.
void ReportProblem(const char* text);
// The place named before problems that carry none (e.g. the script file
// while it is read); empty for none.
void SetProblemPlace(const char* place);
// The problems reported since the program started.
int GetProblemCount();
