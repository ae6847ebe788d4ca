#pragma once

// The style sheet and the script that the report page (report_html.h)
// carries inline. ASCII only: the sources' string literals are compiled to
// CP932, and these go into a UTF-8 page as they are.
extern const char kReportPageStyle[];
// Pages the files' tables (200 rows at a time), sorts them by the column
// whose heading is clicked, filters them to the files with problems, and
// shows a file's row when a chart's mark or a problem links to it. The
// page reads completely without it: every row is in the page's HTML.
extern const char kReportPageScript[];
