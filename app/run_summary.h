#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/cstring.h"

// What one script row did in a run.
struct RowTally {
  CString source_folder;
  bool ogg = false;
  int32_t drive_index = 0;
  int checked = 0;  // read and within the rules of the link kind
  int encoded = 0;  // "ogg" rows: encoded in this run
  int fetched = 0;  // "ogg" rows: written from the encode cache in this run
  int current = 0;  // "ogg" rows: found current in the timetable, not encoded
  int stored = 0;   // registered for the archive
  // With --audio: the files were measured, and this many problems found.
  bool audio = false;
  int audio_problems = 0;
  // What the encode cache did for the row, when the run used one.
  bool cache_used = false;
  int cache_hits = 0;
  int cache_misses = 0;
  int cache_stores = 0;
  int cache_errors = 0;
};

// One volume file as it lies on disk after the link.
struct VolumeSize {
  CString name;
  uint64_t bytes = 0;
  bool current = false;  // it stood current and was left untouched
};

// Everything the summary at the end of a run shows.
struct RunSummary {
  std::vector<RowTally> rows;  // the rows that ran, in script order
  std::vector<VolumeSize> volumes;
  CString table_name;          // empty when no table was written or found current
  bool table_current = false;  // the table stood current, left untouched
  int leftovers_removed = 0;   // temporaries of earlier runs removed (told when above 0)
  double elapsed_seconds = 0;
  CString report_page;  // the page written (--report FILE.html), absolute; empty: none
};

// The summary as CP932 text, one line feed after each line:
//   sonBinder: summary
//     row se\ (ogg): 16 checked, 3 encoded, 13 current, 16 stored
//     row voice\ (wav): 12 checked, 12 stored
//     volume soundWA.qpk: 175376 bytes, written
//     volume soundWB.qpk: 108304 bytes, current
//     table soundWA.wai written       (or "current": it stood as it would be)
//     removed 3 leftover temporary files     (only when some were)
//     elapsed 0.42 s
//     report page /home/me/nightly/report.html   (only when one was written)
// "no table written" and "no volume written" stand for what is missing.
// With an encode cache, an "ogg" row's line reads
//     row se\ (ogg): 16 checked, 3 encoded, 10 from cache, 3 current, 16 stored;
//       cache: 10 hits, 3 misses, 3 stores, 0 errors
// (one line; broken here). With --audio each row's line ends in
//     ; audio: 2 problems

std::string FormatRunSummary(const RunSummary& summary);
