#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shard_split.h"
#include "base/cstring.h"
#include "base/step_result.h"
#include "cache/encode_cache.h"
#include "clients/ogg_encoder.h"
#include "ui/output_window.h"

// What a shard run did, for its summary.
struct ShardTally {
  int index = 1;               // K of --shard K/N
  int count = 1;               // N
  int project_files = 0;       // the "ogg" rows' files of the whole project
  uint64_t project_bytes = 0;  // their WAV data
  int files = 0;               // this shard's share
  uint64_t bytes = 0;
  int in_cache = 0;  // found in the cache already: not encoded
  int encoded = 0;   // encoded in this run
  int stored = 0;    // encoded and stored in the cache
  int errors = 0;    // files that failed to encode, and the cache's faults
  // The share's files that the cache holds neither from before nor from
  // this run: the link run encodes them itself.
  int not_stored() const { return files - in_cache - stored; }
  double elapsed_seconds = 0;
};

// The summary as text, one line feed after each line:
//   sonBinder: shard 2/3 summary
//     share: 14 of 40 files, 52345678 of 150234567 bytes of WAV data
//     already in the cache: 3
//     encoded: 11
//     stored: 11
//     errors: 0
//     elapsed 12.34 s
std::string FormatShardSummary(const ShardTally& tally);

// One shard of a project's encoding (--shard K/N), for CI jobs that fill
// the shared cache in parallel before one link run takes every file from
// it. The shard checks the project as a run does, splits the "ogg" rows'
// files (app/shard_split.h: the same split on every machine), and encodes
// the files of its share that the cache does not hold yet, storing each.
// It writes nothing in the project: no Ogg file, no timetable, no volume,
// no table, no lock. Program's thread only.
class CShardRun {
 public:
  // `index` 1 to `count`; `threads` encoding threads (1: on this thread).
  CShardRun(COutputWindow& window, int index, int count, int threads, bool quiet);

  // Every rule of a run, over the whole project (app/project_check.h), its
  // problems listed on standard error. True when a run would pass them.
  bool Check(const CString& script_file_name);
  // Lists the "ogg" rows' files of the script, splits them and sends this
  // shard's share through `cache` (started with `encoder`'s identity; null:
  // none could be made) on threads with objects of `encoder`, longest file
  // first; waits for the stores and shows the summary. kDone when every
  // file of the share is in the cache; kFailed when one is not (said, with
  // why: the link run encodes it), kClosed when interrupted.
  StepResult Encode(const CString& script_file_name, COggEncoder& encoder,
                    cache::CEncodeCache* cache);
  const ShardTally& GetTally() const { return tally_; }

 private:
  // A file of the project's "ogg" rows.
  struct ProjectFile {
    ShardItem item;  // its path, ratio and WAV data size
    CString source_path;
    CString ogg_path;
  };
  // The "ogg" rows' files, each (path and ratio) once; false after a
  // message when one cannot be read.
  bool ListFiles(const CString& script_file_name, std::vector<ProjectFile>* files);

  COutputWindow& window_;
  const std::chrono::steady_clock::time_point started_;  // the check is part of the shard
  const int threads_;
  const bool quiet_;
  ShardTally tally_;
};
