#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/cstring.h"
#include "timetable/timetable.h"

// The timetables of a run: for every output folder, what was encoded from
// which version of each WAV file, read from its "timetable.dat" at the start
// and written back as the run goes and at its end. Program's thread only.
class CTimetableStore {
 public:
  CTimetableStore();
  // Writes every timetable unless SaveAll has written them since their last
  // change.
  ~CTimetableStore();
  CTimetableStore(const CTimetableStore&) = delete;
  CTimetableStore& operator=(const CTimetableStore&) = delete;

  // Reads "timetable.dat" of every folder of `output_folders`, in order; a
  // folder named twice starts afresh the second time. A last record cut
  // short by the end of the file is dropped, the complete ones before it
  // kept. Shows only the messages of loading a file.
  //
  // A file that already holds exactly the bytes its records would be written
  // as (and, under SOURCE_DATE_EPOCH, no later time) stands: SaveAll leaves
  // it untouched (its bytes, time and inode) until a record of it changes.
  void Load(const std::vector<CString>& output_folders);
  // True when the timetable of `output_folder` holds `wav_name` with exactly
  // this write time and ratio.
  bool Holds(const CString& output_folder, const CString& wav_name, uint64_t write_time,
             int32_t ratio) const;
  // Records `wav_name` of `output_folder` as encoded from the version of
  // `write_time` with `ratio`.
  void Update(const CString& output_folder, const CString& wav_name, uint64_t write_time,
              int32_t ratio);
  // Writes every output folder's "timetable.dat" through a temporary name,
  // so that a failed write keeps the old file, except one that stands as it
  // would be written; a folder that does not exist is skipped without a word. False, after a
  // message, when the records of a folder that changed since it was last written could not be
  // written: the next run would encode those files again.
  bool SaveAll();
  // Writes the timetables that changed, so that a run that is killed or
  // crashes loses at most the records of its last second: at the first
  // change, then when a second has passed since the last write. Called
  // after every file. False, after the message of SaveAll, when a changed
  // timetable could not be written.
  bool SaveWhenDue();

 private:
  enum class Saved { kWritten, kNoFolder, kFailed, kReadOnly };
  // Writes the timetable of `folder`; kFailed when it could not be written
  // in a folder that exists. Shows nothing.
  static Saved SaveFolder(const CString& folder, const TimetableNames& names);
  // True when `bytes` are exactly what `names` are written as, and the file
  // `path` they were read from may be kept as this run's (SOURCE_DATE_EPOCH).
  static bool StandsAsWritten(const unsigned char* bytes, int32_t size, const TimetableNames& names,
                              const char* path);
  // Writes the timetables of `changed_` (all known ones when `all`), with
  // one message for each changed one that could not be written.
  bool SaveFolders(bool all);

  // Output folder -> its names, both in CString byte order.
  std::map<CString, std::unique_ptr<TimetableNames>> timetable_;
  // Output folders whose records changed since their timetable was written.
  std::set<CString> changed_;
  // Output folders whose "timetable.dat" holds exactly what their records
  // are written as: SaveAll need not write them.
  std::set<CString> standing_;
  // When the changed timetables were last written; none yet when unset.
  std::chrono::steady_clock::time_point last_save_;
  bool saved_once_ = false;
  // SaveAll has run since the last change: destruction writes nothing.
  bool all_saved_ = false;
};
