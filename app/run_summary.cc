/*
 * Turns a run's tallies into the text shown at its end, in one pass from the rows to the report
 * page. It keeps no state and works nothing out from the counts, so they have to be final before
 * the call. Nearly every line is formatted in one shared buffer and appended to the text before
 * the next overwrites it.
 */
#include "app/run_summary.h"

#include <cstdio>

std::string FormatRunSummary(const RunSummary& summary) {
  std::string text = "sonBinder: summary\n";
  char line[1200];
  for (const RowTally& row : summary.rows) {
    // The cache's figures need both flags: cache_used on a "wav" row changes nothing.
    if (row.ogg && row.cache_used) {
      std::snprintf(line, sizeof(line),
                    "  row %s (ogg): %d checked, %d encoded, %d from cache, %d current, %d stored; "
                    "cache: %d hits, %d misses, %d stores, %d errors\n",
                    row.source_folder.GetText(), row.checked, row.encoded, row.fetched, row.current,
                    row.stored, row.cache_hits, row.cache_misses, row.cache_stores,
                    row.cache_errors);
    } else if (row.ogg) {
      std::snprintf(line, sizeof(line),
                    "  row %s (ogg): %d checked, %d encoded, %d current, %d stored\n",
                    row.source_folder.GetText(), row.checked, row.encoded, row.current, row.stored);
    } else {
      std::snprintf(line, sizeof(line), "  row %s (wav): %d checked, %d stored\n",
                    row.source_folder.GetText(), row.checked, row.stored);
    }
    text += line;
    if (row.audio) {
      // The audio part continues the row's line and brings its own line feed. A count of 1 ends in
      // "1 problem", 0 and 2 in "problems".
      text.pop_back();  // the line feed
      std::snprintf(line, sizeof(line), "; audio: %d problem%s\n", row.audio_problems,
                    row.audio_problems == 1 ? "" : "s");
      text += line;
    }
  }
  if (summary.volumes.empty()) text += "  no volume written\n";
  for (const VolumeSize& volume : summary.volumes) {
    std::snprintf(line, sizeof(line), "  volume %s: %llu bytes, %s\n", volume.name.GetText(),
                  static_cast<unsigned long long>(volume.bytes),
                  volume.current ? "current" : "written");
    text += line;
  }
  // The empty name alone says that there is no table; table_current is not looked at then.
  if (summary.table_name.GetLength() == 0) {
    text += "  no table written\n";
  } else {
    std::snprintf(line, sizeof(line), "  table %s %s\n", summary.table_name.GetText(),
                  summary.table_current ? "current" : "written");
    text += line;
  }
  if (summary.leftovers_removed > 0) {
    std::snprintf(line, sizeof(line), "  removed %d leftover temporary file%s\n",
                  summary.leftovers_removed, summary.leftovers_removed == 1 ? "" : "s");
    text += line;
  }
  std::snprintf(line, sizeof(line), "  elapsed %.2f s\n", summary.elapsed_seconds);
  text += line;
  // The last line, also the window's last log line: where the page is.
  if (summary.report_page.GetLength() > 0) {
    // Joined as strings, not through the buffer, so the path's length is not bound by the buffer's
    // size.
    text += std::string("  report page ") + summary.report_page.GetText() + "\n";
  }
  return text;
}
