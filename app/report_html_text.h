#pragma once

#include <cstdint>
#include <string>

#include "base/cstring.h"

// The texts of the report page (report_html.h).

// UTF-8 text as HTML text, also fit for a quoted attribute value: & < > "
// and ' as character references; a control byte (below 0x20, and 0x7F) as
// the visible text \xNN, since HTML allows none.
std::string HtmlEscaped(const std::string& utf8);

// CP932 text of the model as HTML text (ReportUtf8, then HtmlEscaped).
std::string HtmlText(const CString& cp932);

// A byte count with thin groups of three digits ("1 234 567"), as text
// that sorts and reads back as the number once the blanks are dropped.
std::string HtmlBytes(uint64_t bytes);
