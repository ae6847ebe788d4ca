#pragma once

#include <cstdint>
#include <set>

#include "app/run_report.h"
#include "audio/audio_settings.h"
#include "base/cstring.h"
#include "script/category_entry.h"
#include "script/link_number.h"

// A check-only run over a project: the script, then every source of every
// row, held against every rule a run applies before it writes anything:
// the script's grammar, the folder listing, the WAV layout and the rules of
// the link kind, the Ogg ratio, link numbers from names (range, volume and
// duplicates across rows). Every problem is listed with ReportProblem, in
// the message the run would show; nothing is created, written or encoded,
// and no component is loaded. Must run with problem listing on.
class CProjectCheck {
 public:
  // True when a run would pass these checks. `script_file_name` is
  // relative to the current folder (the script's folder).
  bool Run(const CString& script_file_name);
  // Before Run: `audio` measures every source readable as PCM against the
  // limits of "sonbinder.ini" and lists each problem ("[path] kind: ...");
  // `report` (null: none) receives every row's files as checked.
  void SetAudio(bool audio, RunReport* report) {
    audio_ = audio;
    report_ = report;
  }

 private:
  void CheckRow(const CCategoryEntry& entry, LinkKind kind);
  void CheckSource(const CCategoryEntry& entry, LinkKind kind, const CString& name, ReportRow* row);
  // The registration of `name` (as it would be registered, at `path`).
  void CheckLinkNumber(const CCategoryEntry& entry, const CString& name, const CString& path);

  bool audio_ = false;
  RunReport* report_ = nullptr;
  AudioSettings settings_;
  std::set<int32_t> links_;                         // every link number taken so far
  int32_t volume_files_[kArchiveVolumeCount] = {};  // files taken per volume A to Z
};
