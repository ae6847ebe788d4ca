#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "audio/audio_measurement.h"
#include "audio/measurement_file.h"
#include "base/cstring.h"

// The measurements that runs with --audio remember, so that a file is
// measured once: "sonBinder.audio" in the script's folder
// (audio/measurement_file.h), keyed by the source's path, size, last-write
// time and silence level, under the version of the measuring code. Read
// when a run or a check with --audio starts; written by a run at its end,
// never by a check. Program's thread only.
class CMeasurementStore {
 public:
  // Reads the file from the current folder (the script's). None there, or
  // one that is damaged, foreign or of another version, remembers nothing
  // (and is written anew by Save). Shows nothing.
  void Load();
  // With true, Find finds nothing: a rebuild measures every file again.
  void SetIgnoreRemembered(bool ignore) { ignore_ = ignore; }
  // True with *out set when `path` is remembered with exactly this size,
  // write time and silence level; it is then one of the run's files.
  bool Find(const CString& path, uint64_t size, uint64_t write_time, double silence_dbfs,
            AudioMeasurement* out);
  // Remembers `measurement` of `path` at this size and write time (its
  // silence level is its own), in place of what was remembered of it.
  void Remember(const CString& path, uint64_t size, uint64_t write_time,
                const AudioMeasurement& measurement);
  // Writes the file, through a temporary and a rename (a failed write keeps
  // the old one), unless it holds exactly these bytes already. `complete`:
  // the run reached every file of every row, so only what it found or
  // remembered is kept; otherwise what it did not reach is kept as well.
  // False when it could not be written; nothing is shown (the next run
  // measures again).
  bool Save(bool complete);

 private:
  RememberedMeasurements records_;
  std::set<std::string> used_;  // the paths this run found or remembered
  std::string loaded_;          // the file's bytes as Load read them, when taken
  bool ignore_ = false;
};
