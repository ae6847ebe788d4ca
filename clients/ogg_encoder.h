#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/cstring.h"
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
  // Releases the component, unloads it, then writes every timetable.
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
  bool IsCurrent(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                 uint32_t time_high, int32_t ratio);
  void Update(const CString& output_folder, const CString& wav_name, uint32_t time_low,
              uint32_t time_high, int32_t ratio);
  // Reads "timetable.dat" of every row's output folder; a last record cut
  // short by the end of the file is dropped, the complete ones before it kept.
  void LoadTimetable();
  // Writes every output folder's "timetable.dat" (through a temporary name,
  // so a failed write keeps the old file); missing folders are skipped.
  void SaveTimetable();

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

  CComponent<IOggEncoder> encoder_;
  const CLinkScript* script_ = nullptr;
  // Output folder -> its names, both in CString byte order.
  std::map<CString, std::unique_ptr<TimetableNames>> timetable_;
};
