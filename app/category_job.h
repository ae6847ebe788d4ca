#pragma once

#include <cstdint>

#include "app/run_summary.h"
#include "audio/wave_file.h"
#include "base/cstring.h"
#include "base/step_result.h"
#include "clients/archive_linker.h"
#include "clients/ogg_encoder.h"
#include "clients/table_writer.h"
#include "script/category_entry.h"
#include "ui/output_window.h"

// The work of one script row: lists its "*.wav" files, checks each against
// the rules of the link kind, encodes it for an "ogg" row, numbers it from
// its name, registers it, adds its table row and prints its result line.
// Holds plain references to objects that outlive it.
class CCategoryJob {
 public:
  CCategoryJob(CArchiveLinker& linker, COggEncoder& encoder, CTableWriter& table,
               const CCategoryEntry& entry, COutputWindow& window, LinkKind kind);

  // kDone when every file of the row was handled; kFailed after an error,
  // which has been shown (a message or a red log line); kClosed when the
  // window was closed between two files. What was done before stays done.
  StepResult Run();
  // True when `wave` meets the rules of the link kind; otherwise prints the
  // red line "[path]rule" and answers false.
  bool CheckSource(const CWaveFile& wave, const CString& path);
  // The first run of decimal digits in `name`, double-byte characters
  // stepped over whole; -1 when there is none. A run too large for 32 bits
  // gives INT32_MAX, which no registration accepts.
  static int32_t GetLinkNumber(const CString& name);
  // What the row did so far: files checked, encoded, found current, stored.
  const RowTally& GetTally() const { return tally_; }

 private:
  CArchiveLinker& linker_;
  COggEncoder& encoder_;
  CTableWriter& table_;
  const CCategoryEntry& entry_;
  COutputWindow& window_;
  const LinkKind kind_;
  RowTally tally_;
};
