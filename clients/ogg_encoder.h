#pragma once

#include <cstdint>
#include <string>

#include "base/cstring.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "clients/component_library.h"
#include "clients/timetable_store.h"
#include "ogg_encoder_interface.h"
#include "platform/file_system.h"
#include "script/link_script.h"

// How the work of an encoding thread on one file ended. The thread shows
// nothing; the program's thread turns a failure into its messages with
// COggEncoder::DescribeFailure.
struct EncodeOutcome {
  enum class Result {
    kEncoded,             // the complete replacement of the Ogg file is written
    kFailed,              // nothing to tell: an empty source, or Tunepress refused it
    kSourceTooLarge,      // the source is over 2 GiB
    kLoadFailed,          // reading the source failed or came up short
    kNoMemoryForSource,   // no memory for the source's image of `wanted` bytes
    kNoMemoryForResult,   // no memory for Tunepress's result of `wanted` bytes
    kWriteFailed,         // writing the replacement failed
  };
  Result result = Result::kFailed;
  int32_t wanted = 0;  // the bytes asked for, for the kNoMemory results
};

// The program's side of Tunepress: loads it, names the Ogg files and their
// folders, and puts encoded files in place, keeping the timetable
// ("timetable.dat" in every output folder) that keeps unchanged files from
// being encoded again.
//
// One file goes so: the program's thread decides with IsCurrent; an
// encoding thread reads the source with LoadSource and encodes it with
// EncodeToPartial; the program's thread puts the result in place with
// Commit or throws it away with Discard, in the order of its files, and
// shows what a failed thread met (DescribeFailure).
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
  // this client is destroyed. Null before a successful Init. Call it on the
  // program's thread.
  IOggEncoder* CreateEncoderObject();
  // Reads the whole WAV file from `source` (open) into `image`. Shows
  // nothing and touches nothing but its arguments: any thread may call it.
  static EncodeOutcome LoadSource(CFileReader* source, CMemory* image);
  // Encodes the WAV `image` with `encoder` at the quality of `ratio` and
  // writes the result as the replacement of the Ogg file `ogg_path`
  // (platform::WriteReplacement), named in *partial. Shows nothing and
  // touches no state of the client, so it may run on any thread, one call
  // per encoder object at a time. Unless kEncoded, no file is left behind.
  static EncodeOutcome EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                                       const CString& ogg_path, std::string* partial);
  // Tunepress's result buffer on an encoding thread: an Alloc that fails
  // shows nothing and keeps the size it was asked for, for the program's
  // thread to tell.
  class CResultBuffer final : public CMemory {
   public:
    bool Alloc(int32_t size) override;
    int32_t refused() const { return refused_; }

   private:
    int32_t refused_ = 0;
  };
  // The two halves of EncodeToPartial, for a caller that keeps the encoded
  // bytes (the encode cache) or has them from elsewhere: EncodeToMemory
  // answers kEncoded with the Ogg stream in *output; WritePartial writes
  // `size` bytes at `data` as the replacement of `ogg_path`, exactly as
  // EncodeToPartial writes an encoded stream. Both show nothing.
  static EncodeOutcome EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                                      CResultBuffer* output);
  static EncodeOutcome WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                                    std::string* partial);
  // The identity text of the loaded Tunepress (IOggEncoderIdentity), which
  // names everything in it that decides the bytes of an encoding. False
  // before a successful Init, and for a Tunepress too old to tell it.
  bool GetEncoderIdentity(std::string* identity);
  // The messages of a failed `outcome` for the source `source_path` and the
  // Ogg file `ogg_path`, shown in this order before the caller's own: the
  // memory message of a failed allocation (for *memory_wanted bytes; 0 for
  // none, see CMemory::ReportAllocFailure), then *message (empty for none).
  // Call it on the program's thread.
  static void DescribeFailure(const EncodeOutcome& outcome, const CString& source_path,
                              const CString& ogg_path, int32_t* memory_wanted, CString* message);
  // Puts `partial` in place of output_folder + the Ogg name of wav_name and
  // records the source's write time and ratio. False (`partial` removed,
  // nothing recorded) when it cannot take the Ogg file's place.
  bool Commit(const CString& output_folder, const CString& wav_name, uint64_t write_time,
              int32_t ratio, const std::string& partial);
  // Removes `partial`, which is not to be put in place.
  static void Discard(const std::string& partial);
  // Both factors are 32-bit floats: 100 gives exactly 1.0, 101 more.
  static float QualityOf(int32_t ratio);

  // True when the timetable holds the source with exactly this write time
  // and ratio and the Ogg file of exactly its name is a file (one look-up,
  // no folder listing). Then, when `ogg_facts` is given, `*examined` tells
  // whether the look-up also gave that file's size and time in *ogg_facts
  // (the name itself a plain file; not through a link).
  bool IsCurrent(const CString& output_folder, const CString& wav_name, uint64_t write_time,
                 int32_t ratio, platform::FileFacts* ogg_facts = nullptr,
                 bool* examined = nullptr);
  // With true, no source is taken as current (IsCurrent answers false):
  // every file is encoded again; the timetable is still written.
  void SetIgnoreTimetable(bool ignore) { ignore_timetable_ = ignore; }

  // Where the Ogg files of a row with `source_folder` go: its "ogg\" folder.
  static CString OutputFolderOf(const CString& source_folder);
  // Makes that folder; one that exists already is kept as it is.
  static void MakeOutputFolder(const CString& source_folder);
  // The WAV name with its last three bytes replaced by "ogg" (x.wav ->
  // x.ogg); false for a name too short to have them.
  static bool OggNameOf(const CString& wav_name, CString* ogg_name);

 private:
  CTimetableStore timetable_;
  CComponent<IOggEncoder> encoder_;
  bool ignore_timetable_ = false;
};
