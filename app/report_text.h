#pragma once

#include <string>

#include "base/cstring.h"

// The texts both report writers (report_json.h, report_html.h) write for a
// value of the model, so that the page and the JSON show the same numbers.

// A level with three decimals ("-20.123"; never "-0.000"); empty for a
// level with no value (minus infinity: silence, or no 400 ms block).
std::string ReportLevelText(double value);

// CP932 text as UTF-8; a byte with no counterpart is written as the text
// \xNN (platform::Cp932ToUtf8ForDisplay).
std::string ReportUtf8(const CString& cp932);
