#pragma once

#include <cstdint>
#include <string>

#include "base/cstring.h"
#include "clients/component_library.h"
#include "clients/timetable_store.h"
#include "ogg_encoder_interface.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"

class CLinkScript;

// The program's side of Tunepress: loads it, puts encoded files in place
// and keeps the timetable ("timetable.dat" in every output folder) that
// keeps unchanged files from being encoded again. Program's thread only.
//
// One file goes so: the program's thread decides with IsCurrent; an
// encoding thread of the pool (clients/encoding_pool.h) reads and encodes
// it (clients/encode_step.h) with an encoder object from
// CreateEncoderObject; the program's thread puts the result in place with
// Commit or throws it away with Discard, in the order of its files, and
// shows what a failed thread met (EncodeOutcome::DescribeFailure). The Ogg
// files' names are the script's rule (script/ogg_name.h).
class COggEncoder {
 public:
  COggEncoder();
  // Releases the component and unloads it, then (with the timetable store)
  // writes every timetable that has not been written since its last change.
  ~COggEncoder();
  COggEncoder(const COggEncoder&) = delete;
  COggEncoder& operator=(const COggEncoder&) = delete;

  // Loads "Tunepress.dll" and reads the timetable of every row. False, after
  // "Tunepress.dllが見つかりません", when the library, its export or its object
  // is missing.
  bool Init(const CLinkScript& script);
  // The timetables of the run, for their saves.
  CTimetableStore& GetTimetable() { return timetable_; }

  // A further encoder object of the loaded component, for one encoding
  // thread, holding one reference for the caller, who releases it before
  // this client is destroyed. Null before a successful Init.
  IOggEncoder* CreateEncoderObject();
  // The same for Tunepress's streaming encoder; null also for a Tunepress
  // too old to have one (its threads then encode whole images).
  IOggStreamEncoder* CreateStreamEncoderObject();
  // The identity text of the loaded Tunepress (IOggEncoderIdentity), which
  // names everything in it that decides the bytes of an encoding. False
  // before a successful Init, and for a Tunepress too old to tell it.
  bool GetEncoderIdentity(std::string* identity);
  // How the replacement of a file to be encoded for this record is to be
  // written (EncodeWork::durability): synced by its encoding thread when the
  // timetable on the disk may hold the record already (its Ogg file went
  // missing, or the timetable is ignored), since a crash must never leave
  // that record vouching for a file cut short; otherwise left unsynced, to
  // be synced with the folder's other new files before the timetable that
  // records them is written (CTimetableStore::AwaitSync), so that the
  // encoding threads do not wait for the disk file by file.
  platform::Durability DurabilityFor(const CString& output_folder, const CString& wav_name,
                                     uint64_t write_time, int32_t ratio) const;
  // Puts `partial` in place of output_folder + the Ogg name of wav_name and
  // records the source's write time and ratio. `durability` says how
  // `partial` was written: one left unsynced is synced first if the record
  // is on the disk by now, and otherwise awaits the timetable's next write.
  // False (`partial` removed, nothing recorded) when it cannot take the Ogg
  // file's place.
  bool Commit(const CString& output_folder, const CString& wav_name, uint64_t write_time,
              int32_t ratio, const std::string& partial,
              platform::Durability durability = platform::Durability::kSynced);
  // Removes `partial`, which is not to be put in place.
  static void Discard(const std::string& partial);

  // True when the timetable holds the source with exactly this write time
  // and ratio and the Ogg file of exactly its name is a file (one look-up,
  // no folder listing). Then, when `ogg_facts` is given, `*examined` tells
  // whether the look-up also gave that file's size and time in *ogg_facts
  // (the name itself a plain file; not through a link). `output_lookup`,
  // when given, is `output_folder` opened for look-ups: the Ogg file is
  // looked up relative to it.
  bool IsCurrent(const CString& output_folder, const CString& wav_name, uint64_t write_time,
                 int32_t ratio, platform::FileFacts* ogg_facts = nullptr, bool* examined = nullptr,
                 const platform::FolderLookup* output_lookup = nullptr);
  // With true, no source is taken as current (IsCurrent answers false):
  // every file is encoded again; the timetable is still written.
  void SetIgnoreTimetable(bool ignore) { ignore_timetable_ = ignore; }

  // Makes the "ogg" folder of a row with `source_folder` (OggFolderOf); one
  // that exists already is kept as it is.
  static void MakeOutputFolder(const CString& source_folder);

 private:
  CTimetableStore timetable_;
  CComponent<IOggEncoder> encoder_;
  bool ignore_timetable_ = false;
};
