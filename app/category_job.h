#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "app/measurement_store.h"
#include "app/run_report.h"
#include "app/run_summary.h"
#include "app/source_facts_store.h"
#include "audio/audio_limits.h"
#include "audio/wave_file.h"
#include "base/cstring.h"
#include "base/step_result.h"
#include "cache/encode_cache.h"
#include "clients/archive_linker.h"
#include "clients/encoding_pool.h"
#include "clients/ogg_encoder.h"
#include "clients/table_writer.h"
#include "platform/file_system.h"
#include "script/category_entry.h"
#include "ui/output_window.h"

// The work of one script row: lists its "*.wav" files, checks each against
// the rules of the link kind, encodes it for an "ogg" row, numbers it from
// its name, registers it, adds its table row and prints its result line.
// Holds plain references to objects that outlive it.
//
// Files are read and checked on the program's thread in listing order; a
// file that needs encoding is handed to one of `jobs` encoding threads once
// its own checks have passed. Everything a file leaves (its Ogg file in
// place, its timetable record, registration, table row, result line) is
// done on the program's thread, in listing order, once that file and every
// file before it are done, so that the log and the files written are those
// of a run that takes one file at a time, whatever `jobs` is.
class CCategoryJob {
 public:
  CCategoryJob(CArchiveLinker& linker, COggEncoder& encoder, CTableWriter& table,
               const CCategoryEntry& entry, COutputWindow& window, LinkKind kind, int jobs = 1);

  // kDone when every file of the row was handled; kFailed after an error,
  // which has been shown (a message or a red log line); kClosed when the
  // window was closed before the row was done. What was done before stays
  // done; a file encoded after the one that failed, or after the close, is
  // thrown away (no Ogg file of it is put in place, nothing recorded).
  StepResult Run();
  // What the row did so far: files checked, encoded, found current, stored.
  const RowTally& GetTally() const { return tally_; }
  // Before Run: the files to encode are looked up in `cache` first (null:
  // none), counted there as row `row`.
  void SetCache(cache::CEncodeCache* cache, int row) {
    cache_ = cache;
    cache_row_ = row;
  }
  // Before Run: `limits` (null: none) has each file measured, once, and
  // prints each problem as a problem line once the file is finished,
  // counted in the tally; the row's loudness spread follows its last file.
  // A file that `measurements` remembers at its size and time is not
  // measured again; any other is measured on the encoding threads, from the
  // image a thread encodes or, when none is read, from the file, and
  // remembered there. `report` (null: none) receives each finished file.
  // All three outlive the job; `measurements` is needed with `limits`.
  void SetAudio(const AudioLimits* limits, CMeasurementStore* measurements, ReportRow* report) {
    audio_limits_ = limits;
    measurements_ = measurements;
    report_ = report;
    tally_.audio = limits != nullptr;
  }
  // Before Run: the sources are looked up in `facts` first (null: every
  // source is read); those found as recorded are not opened, and what the
  // others are read to be is recorded there.
  void SetSourceFacts(CSourceFactsStore* facts) { facts_ = facts; }

 private:
  // A failure met while reading or checking a file, shown only once every
  // file before it is done (and not at all when one of them fails).
  struct Failure {
    bool met = false;
    int32_t memory_wanted = 0;  // the memory message for that many bytes first, or 0
    CString box_before;         // a message shown next, or empty
    CString box;                // a message, or empty
    CString red_line;           // a red log line, or empty
  };
  // A file read and checked, waiting for its turn.
  struct PendingFile {
    CString name;  // the WAV file's name
    CString path;  // the WAV file's path
    std::unique_ptr<CWaveFile> wave;
    uint64_t write_time = 0;  // the WAV file's, as its open found it
    uint64_t wav_size = 0;    // the WAV file's, as its open found it
    // The size and time of the file that is stored, as this run examined it
    // (the WAV file's open, or the look-up that found its Ogg file
    // current); not examined for a file that is encoded now.
    platform::FileFacts stored_facts;
    bool stored_examined = false;
    bool encoded = false;    // its task encodes it
    bool submitted = false;  // its task was handed to the encoding threads
    // With --audio: its measurement, once remembered or measured.
    bool measured = false;
    AudioMeasurement measurement;
    // Made only for a file that is encoded or measured: most files of a
    // rerun need none.
    std::unique_ptr<CEncodingTask> task;
  };
  struct RowState;

  // Reads and checks file `name`; on success appends it to the pending
  // files, handing it to the threads when it needs encoding.
  bool ReadFile(RowState& row, const CString& name, Failure* failure);
  // Gives `file` its task, once; false, with the memory message in
  // *failure, when there is no memory for it.
  static bool MakeTask(PendingFile& file, Failure* failure);
  // Finishes the pending files at the front that are done, in order, up to
  // the first one still encoding or dropped. False at the first one that
  // fails, with its messages in *failure (not shown yet).
  bool FinishDone(RowState& row, Failure* failure);
  // The encoding threads of the row: jobs_, as far as the memory left holds
  // the row's largest source once per thread (app/encoding_threads.h).
  int EncodingThreadsFor(const RowState& row) const;
  // Finishes one done file: Ogg file in place, timetable, number,
  // registration, table row, result line. False with its messages in
  // *failure.
  bool Finish(RowState& row, PendingFile& file, Failure* failure);
  // Waits for a change of the threads' work, pumping events meanwhile and
  // showing the row's progress. False when the window was closed.
  bool WaitAndPump(RowState& row);
  // Drops what is not yet encoding, waits for what is, and throws away the
  // results of every pending file.
  void Abandon(RowState& row);
  // The row's status: files done, and the file encoding the longest (or
  // `in_hand` while none is). Shown only when it changed.
  void ShowProgress(RowState& row, const CString& in_hand);
  void Show(const Failure& failure);
  // The report's record of a finished file, with its measurement and
  // problems when asked for.
  void ReportFinished(PendingFile& file, const CString& stored_path, int32_t link,
                      const char* action);

  CArchiveLinker& linker_;
  COggEncoder& encoder_;
  CTableWriter& table_;
  const CCategoryEntry& entry_;
  COutputWindow& window_;
  const LinkKind kind_;
  const int jobs_;
  cache::CEncodeCache* cache_ = nullptr;
  int cache_row_ = 0;
  const AudioLimits* audio_limits_ = nullptr;
  CMeasurementStore* measurements_ = nullptr;
  ReportRow* report_ = nullptr;
  CSourceFactsStore* facts_ = nullptr;
  RowTally tally_;
};
