#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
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
  // True when the "timetable.dat" of `output_folder` on the disk may hold
  // exactly this record: it did when it was read or last written, and no
  // write since has replaced it. An Ogg file put in place for such a record
  // must be on the disk before its name is, or a crash could leave the
  // timetable vouching for a file cut short.
  bool MayBeOnDisk(const CString& output_folder, const CString& wav_name, uint64_t write_time,
                   int32_t ratio) const;
  // Records `wav_name` of `output_folder` as encoded from the version of
  // `write_time` with `ratio`.
  void Update(const CString& output_folder, const CString& wav_name, uint64_t write_time,
              int32_t ratio);
  // `path`, an Ogg file put in place in `output_folder` for a record of it
  // and not yet synced: the next write of that timetable makes it (and every
  // other such file of the folder) last on the disk first, together
  // (platform::SyncFilesTogether), so that a timetable never records a file
  // that is not on the disk.
  void AwaitSync(const CString& output_folder, const std::string& path);
  // How the awaited files are synced: platform::SyncFilesTogether unless a
  // test sets another.
  using SyncFiles = std::function<bool(const std::vector<std::string>& paths, const char* folder)>;
  void SetSyncFiles(SyncFiles sync) { sync_files_ = std::move(sync); }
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
  // Writes the timetable of `folder`, after syncing the files it awaits;
  // kFailed when they could not be synced or it could not be written in a
  // folder that exists, kReadOnly when it stands read-only. Shows nothing.
  Saved SaveFolder(const CString& folder, const TimetableNames& names);
  // True when `bytes` are exactly what `names` are written as, and the file
  // `path` they were read from may be kept as this run's (SOURCE_DATE_EPOCH).
  static bool StandsAsWritten(const unsigned char* bytes, int32_t size, const TimetableNames& names,
                              const char* path);
  // Writes the timetables of `changed_` (all known ones when `all`), with
  // one message for each changed one that could not be written.
  bool SaveFolders(bool all);

  // Output folder -> its names, both in CString byte order.
  std::map<CString, std::unique_ptr<TimetableNames>> timetable_;
  // The record Holds found last, and the names it is one of: a row asks
  // for its sources in listing order, which is mostly the names' own, so
  // the record after it is tried before a search (no record is erased; a
  // Load forgets it).
  mutable const TimetableNames* last_names_ = nullptr;
  mutable TimetableNames::const_iterator last_record_;
  // Output folders whose records changed since their timetable was written.
  std::set<CString> changed_;
  // Output folders whose "timetable.dat" holds exactly what their records
  // are written as: SaveAll need not write them.
  std::set<CString> standing_;
  // Output folder -> its names changed since its timetable was last read or
  // written, each with the record the file on the disk holds (none: absent).
  std::map<CString, std::map<CString, std::unique_ptr<TimetableEntry>>> on_disk_;
  // Output folder -> the Ogg files put in place and awaiting their sync.
  std::map<CString, std::vector<std::string>> awaiting_sync_;
  SyncFiles sync_files_;
  // When the changed timetables were last written; none yet when unset.
  std::chrono::steady_clock::time_point last_save_;
  bool saved_once_ = false;
  // SaveAll has run since the last change: destruction writes nothing.
  bool all_saved_ = false;
};
