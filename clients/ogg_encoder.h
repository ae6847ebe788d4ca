#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/cstring.h"
#include "base/file_reader.h"
#include "base/memory_file.h"
#include "clients/component_library.h"
#include "clients/timetable.h"
#include "ogg_encoder_interface.h"
#include "script/link_script.h"

// The program's side of Tunepress, with the timetable ("timetable.dat" in
// every output folder) that keeps unchanged files from being encoded again.
class COggEncoder {
 public:
  COggEncoder();
  // Releases the component, unloads it, then writes every timetable unless
  // SaveTimetable has written them since their last change.
  ~COggEncoder();
  COggEncoder(const COggEncoder&) = delete;
  COggEncoder& operator=(const COggEncoder&) = delete;

  // Loads "Tunepress.dll" and reads the timetable of every row. False, after
  // "Tunepress.dllが見つかりません", when the library, its export or its object
  // is missing. `script` must outlive this object.
  bool Init(const CLinkScript& script);
  // Encodes source_folder + wav_name into output_folder (source folder +
  // "ogg\") unless the timetable shows it current. True when the Ogg file is
  // in place and up to date. The Ogg file is written under a temporary name
  // and renamed into place when complete, and only then recorded: after a
  // false answer the file under its own name is either the complete older
  // one or absent, and the next run encodes the WAV file again.
  bool Encode(const CString& source_folder, const CString& output_folder, const CString& wav_name,
              int32_t ratio);
  // The Ogg files written by Encode so far (not those found current).
  int GetEncodedCount() const { return encoded_count_; }
  // The steps of Encode for callers that encode on threads of their own:
  // the program's thread decides with IsCurrent, any thread encodes with
  // EncodeToPartial, and the program's thread puts the result in place with
  // Commit or throws it away with Discard, in the order of its files.

  // A further encoder object of the loaded component, for one encoding
  // thread, holding one reference for the caller, who releases it before
  // this client is destroyed. Null before a successful Init. Call it on the
  // program's thread.
  IOggEncoder* CreateEncoderObject();
  // Reads the whole WAV file from `source` (open) into `image`. On false,
  // *failure holds the message that loading the file gives (empty when
  // there is none), for the caller to show. May run on any thread.
  static bool LoadSource(CFileReader* source, const CString& path, CMemory* image,
                         CString* failure);
  // Encodes the WAV `image` with `encoder` at the quality of `ratio` and
  // writes the result as the replacement of the Ogg file `ogg_path`
  // (platform::WriteReplacement), named in *partial. Touches no state of the
  // client, so it may run on any thread, one call per encoder object at a
  // time. On false, *failure holds the message of a failed write, for the
  // caller to show (empty when there is none), and no file is left behind.
  static bool EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                              const CString& ogg_path, std::string* partial, CString* failure);
  // Puts `partial` in place of output_folder + the Ogg name of wav_name and
  // records the source's time and ratio. False (`partial` removed, nothing
  // recorded) when it cannot take the Ogg file's place.
  bool Commit(const CString& output_folder, const CString& wav_name, uint32_t time_low,
              uint32_t time_high, int32_t ratio, const std::string& partial);
  // Removes `partial`, which is not to be put in place.
  static void Discard(const std::string& partial);
  // Both factors are 32-bit floats: 100 gives exactly 1.0, 101 more.
  static float QualityOf(int32_t ratio);

  // True when the timetable holds the source with exactly this time and
  // ratio and the Ogg file of exactly its name is a file (one look-up, no
  // folder listing).
  // Always false once SetIgnoreTimetable(true).
  bool IsCurrent(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                 uint32_t time_high, int32_t ratio);
  // With true, no source is taken as current: every file is encoded again
  // (the timetable is still written).
  void SetIgnoreTimetable(bool ignore) { ignore_timetable_ = ignore; }
  void Update(const CString& output_folder, const CString& wav_name, uint32_t time_low,
              uint32_t time_high, int32_t ratio);
  // Reads "timetable.dat" of every row's output folder; a last record cut
  // short by the end of the file is dropped, the complete ones before it kept.
  void LoadTimetable();
  // Writes every output folder's "timetable.dat" through a temporary name,
  // so that a failed write keeps the old file; a folder that does not exist
  // is skipped without a word. False, after a message, when the records of
  // a folder that changed since it was last written could not be written:
  // the next run would encode those files again.
  bool SaveTimetable();
  // Writes the timetables that changed, so that a run that is killed or
  // crashes loses at most the records of its last second: at the first
  // change, then when a second has passed since the last write. Called
  // after every encoded file. False, after the message of SaveTimetable,
  // when a changed timetable could not be written.
  bool SaveTimetableWhenDue();

  // Where the Ogg files of a row with `source_folder` go: its "ogg\" folder.
  static CString OutputFolderOf(const CString& source_folder);
  // Makes that folder; one that exists already is kept as it is.
  static void MakeOutputFolder(const CString& source_folder);
  // The WAV name with its last three bytes replaced by "ogg" (x.wav ->
  // x.ogg); false for a name too short to have them.
  static bool OggNameOf(const CString& wav_name, CString* ogg_name);

 private:
  // Writes `file` as `folder` + `name` under a temporary name in the same
  // folder and renames it into place once it is complete.
  static bool SaveInPlace(CMemoryFile& file, const CString& folder, const CString& name);
  // Writes the timetable of `folder`; false when it could not be written in
  // a folder that exists. Shows nothing.
  static bool SaveFolder(const CString& folder, const TimetableNames& names);
  // Writes the timetables of `changed_` (all known ones when `all`), with
  // one message for each changed one that could not be written.
  bool SaveFolders(bool all);

  CComponent<IOggEncoder> encoder_;
  int encoded_count_ = 0;
  const CLinkScript* script_ = nullptr;
  // Output folder -> its names, both in CString byte order.
  std::map<CString, std::unique_ptr<TimetableNames>> timetable_;
  bool ignore_timetable_ = false;
  // Output folders whose records changed since their timetable was written.
  std::set<CString> changed_;
  // When the changed timetables were last written; none yet when unset.
  std::chrono::steady_clock::time_point last_save_;
  bool saved_once_ = false;
  // SaveTimetable has run since the last change: destruction writes nothing.
  bool all_saved_ = false;
};
