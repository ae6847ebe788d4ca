#pragma once

#include "printf_format.h"

// The program's one channel to the user for failures. The message is shown
// under the caption "[sonBinder]" and the run goes on only once the user
// has acknowledged it. Formatted messages hold at most 1023 bytes.
// Everything here is the program thread's (the thread that started the
// program): a debug build stops, with a line on standard error, when
// another thread calls ErrorBox, ProblemDetail, ReportNotice or ReportProblem.
bool ErrorBox(const char* format, ...) SONBINDER_PRINTF(1, 2);  // always false
// Gives the text of every later ErrorBox (CP932, formatted) to `echo` as
// well, before the notice is shown: the window program keeps it in its log,
// where it stays after the box is dismissed. Null: no echo (the default).
void SetErrorEcho(void (*echo)(const char* text));
// Gives the text (CP932, formatted) of every later ErrorBox, ProblemDetail
// and ReportProblem (as listed, with its place), and every RecordProblem,
// to `record` as well, listing or not: the report keeps what a run or a
// check met. Null: none (the default).
void SetProblemRecord(void (*record)(const char* text));
// A problem that the log shows as a red line of its own (a source that
// breaks a rule, a folder without WAV files): given to SetProblemRecord's
// `record` alone; it shows nothing.
void RecordProblem(const char* text);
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

// A problem's detail, after the message that told the problem: where in
// a file it was met ("[Dir.hed]3行目5文字目: ..."), the folder that a
// message names no path of. Never in a box and never waited for: a red
// line of the window's log (SetProblemDetailLog), or a line on standard
// error right after the notices of the message (the terminal, which sets
// no log). While listing, one more listed line, not counted: it belongs to
// the problem before it.
void ProblemDetail(const char* format, ...) SONBINDER_PRINTF(1, 2);
// The log's red line for ProblemDetail (CP932 text); null: standard error.
// The window sets it while it exists.
void SetProblemDetailLog(void (*log)(const char* text));

// A check-only run lists every problem instead of stopping at the first.
// While listing is on, ErrorBox writes its message as one line, without
// caption and without waiting (and without the echo of SetErrorEcho), and
// counts it. The lines go to standard error, or to `log` (CP932 text, e.g.
// the window's log as red lines) when it is not null.
void ListProblems(bool on, void (*log)(const char* line) = nullptr);
// Writes one problem line (CP932; control bytes and line ends are shown as
// \xNN, so it stays one line) where listing sends it (standard error
// without listing) and counts it. A text that does not begin with '[' gets
// the current place in brackets before it.
void ReportProblem(const char* text);
// The place named before problems that carry none (e.g. the script file
// while it is read); empty for none.
void SetProblemPlace(const char* place);
// The problems reported since the program started.
int GetProblemCount();
