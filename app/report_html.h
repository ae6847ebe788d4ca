#pragma once

#include <string>

#include "app/run_report.h"

// The report as one self-contained UTF-8 HTML page: style, script and the
// charts (inline SVG) in the page, nothing fetched from anywhere. Top to
// bottom: the run (script, link name, when, outcome and exit code, time
// taken), the volumes and the table, the rows with their counts and bytes,
// the problems (the messages the run showed, then every file's audio
// problems with a link to its row), then each row's charts (with --audio)
// and its files' table. The numbers are the JSON report's, as
// report_text.h writes them.
//
// Every file is a plain table row of the page, so that it reads completely
// without script; a row's table is folded (<details>) when it has more than
// kOpenFilesMost files. The inline script shows the tables in pages and
// sorts and filters them. Charts mark every file while the page has at most
// kMarkedFilesMost measured files, and are histograms above that, with the
// files that have problems still marked.
std::string FormatReportHtml(const RunReport& report);

constexpr size_t kOpenFilesMost = 500;
constexpr size_t kMarkedFilesMost = 2000;
// The problems listed one by one at the top; the tables hold the rest.
constexpr size_t kListedProblemsMost = 1000;
// The list of problems is folded when it holds more than this many.
constexpr size_t kOpenProblemsMost = 50;
