#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "app/measurement_store.h"
#include "app/run_report.h"
#include "audio/audio_settings.h"
#include "audio/wave_file.h"
#include "base/cstring.h"
#include "clients/encoding_pool.h"
#include "script/category_entry.h"
#include "script/link_number.h"

// A check-only run over a project: the script, then every source of every
// row, held against every rule a run applies before it writes anything:
// the script's grammar, the folder listing, the WAV layout and the rules of
// the link kind, the Ogg ratio, link numbers from names (range, volume and
// duplicates across rows), and the size of every volume (its "wav" rows'
// files as they are, an "ogg" row's at their smallest). Every problem is listed with ReportProblem,
// in the message the run would show; nothing is created, written or encoded, and no component is
// loaded. Must run with problem listing on.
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
  // Before Run: the sources that runs have not measured at their present
  // size and time ("sonBinder.audio", never written here) are measured on
  // `threads` threads (1: on this one); their problems are listed in
  // listing order all the same.
  void SetThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }

 private:
  // A source read (its header) and waiting for its measurement and its
  // turn to be listed.
  struct PendingSource {
    CString name;
    CString path;
    std::unique_ptr<CWaveFile> wave;
    const char* failure = nullptr;  // why the header was not read
    bool recorded = false;          // `file` goes into the report or is measured
    ReportFile file;
    bool measured = false;  // `measurement` is the remembered one
    AudioMeasurement measurement;
    bool submitted = false;  // `task` is with the measuring threads
    CEncodingTask task;
  };
  void CheckRow(const CCategoryEntry& entry, LinkKind kind);
  // Opens and reads `source`'s header and finds its measurement among the
  // remembered ones, or readies its task; lists nothing.
  void ReadSource(const CCategoryEntry& entry, PendingSource* source);
  // Lists `source`'s problems, in the order of a check of one file at a
  // time, and adds its record to `row`.
  void FinishSource(const CCategoryEntry& entry, LinkKind kind, PendingSource& source,
                    ReportRow* row);
  // The registration of `name` (as it would be registered, at `path`);
  // true when it would be taken.
  bool CheckLinkNumber(const CCategoryEntry& entry, const CString& name, const CString& path);
  // Adds a registered file named `name` of `size` bytes to its volume;
  // `known`: false when the size is only the smallest it can be.
  void AddToVolume(const CCategoryEntry& entry, const CString& name, uint64_t size, bool known);
  // Lists every volume larger than the archive takes, named after `link_name`.
  void CheckVolumeSizes(const CString& link_name);

  // What the link would lay out for one volume: its entries, their bytes
  // (ArchiveEntrySize), and whether some count at their smallest.
  struct VolumeTally {
    uint64_t entries = 0;
    uint64_t entry_bytes = 0;
    bool at_least = false;
  };

  bool audio_ = false;
  RunReport* report_ = nullptr;
  int threads_ = 1;
  AudioSettings settings_;
  CMeasurementStore measurements_;
  std::set<int32_t> links_;                         // every link number taken so far
  int32_t volume_files_[kArchiveVolumeCount] = {};  // files taken per volume A to Z
  VolumeTally volumes_[kArchiveVolumeCount];        // volumes A to Z
};
