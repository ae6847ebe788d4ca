#pragma once

#include <string>

#include "app/run_report.h"

// The report as UTF-8 JSON, in the layout of docs/report-schema.md (schema
// 1): names converted from CP932 (a byte with no counterpart is written as
// \xNN text), levels with three decimals, a level with no value as null.
std::string FormatReportJson(const RunReport& report);

// Writes `text` to `path` (CP932) under a temporary name and renames it
// into place. False after a message (ErrorBox) naming the path.
bool WriteReportFile(const CString& path, const std::string& text);
