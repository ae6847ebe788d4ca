#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "audio/wave_file.h"
#include "platform/file_identity.h"
#include "timetable/source_facts.h"

// What the run found in each source it read, and the facts of that source's
// file then, kept in "sonBinder.facts" beside the link script from one run
// to the next (timetable/source_facts.h). A source whose file facts are
// all as recorded was read and found so, and is not opened again: its
// header facts come from the record. Program's thread only.
//
// A record is trusted only as far as it deserves: a file that is not this
// layout, cut short or damaged (its check value) is ignored as a whole; a file
// modified or changed less than a second, in whole seconds, before the run
// that read it began is not recorded, since a change in the same second
// could leave its facts as they were (coarse file times); a source whose
// facts differ in anything is read again.
class CSourceFactsStore {
 public:
  CSourceFactsStore() = default;
  CSourceFactsStore(const CSourceFactsStore&) = delete;
  CSourceFactsStore& operator=(const CSourceFactsStore&) = delete;

  // Reads the record file of the current folder and takes the time the run
  // begins to look at its sources. With `trust` false nothing recorded is
  // taken (every source is read), and the records are made afresh.
  void Load(bool trust);
  // True with the record's header facts in *wave when `path` (CP932, as
  // the job forms it) was recorded with exactly `identity`. Marks the
  // source as found by this run.
  bool Find(std::string_view path, const platform::FileIdentity& identity, CWaveFile* wave);
  // Records that the file `path`, whose facts were `identity` before it was
  // opened, held `wave`; left out when the file was changed too recently.
  void Record(std::string_view path, const platform::FileIdentity& identity, const CWaveFile& wave);

  // True when the table recorded under `name` was made from `text` and the
  // file of that name still has the facts it had then.
  bool TableStands(const std::string& name, const std::string& text) const;
  // Records the table that stands under `name` now (its facts looked up
  // here) as made from `text`; drops the record instead when the file is
  // too recent or cannot be looked up. ForgetTable drops it.
  void RecordTable(const std::string& name, const std::string& text);
  void ForgetTable();

  // Writes the record file (through a temporary, synced) when what it
  // holds changed: the sources this run found or read; with `complete`
  // false (the run did not reach every source) also the records it did
  // not come to. False when it could not be written (nothing is shown: the
  // next run reads the sources again).
  bool Save(bool complete);

 private:
  struct Entry {
    source_facts::FileFacts file;
    source_facts::WaveFacts wave;
    bool found = false;  // found or read by this run
    // Its place in the file as it was read (in_order_), or none.
    size_t order = SIZE_MAX;
  };
  // Marks `entry` found by this run.
  void MarkFound(Entry& entry);
  // True when the facts are old enough to be recorded.
  bool Settled(const platform::FileIdentity& identity) const;

  std::deque<std::string> paths_;  // the keys' storage
  std::unordered_map<std::string_view, Entry> entries_;
  // The entries read, in the order of the file: the listing order in which
  // the job looks them up, so that each look-up first tries the one after
  // the last found (memory read in order, no search). Emptied when an
  // entry is dropped.
  std::vector<std::pair<std::string_view, Entry*>> in_order_;
  size_t next_ = 0;         // the entry of in_order_ to try first
  size_t found_count_ = 0;  // entries marked found
  bool has_table_ = false;
  source_facts::TableRecord table_;
  bool trust_ = false;
  bool changed_ = false;
  // Facts modified or changed at or after this (ns since 1970) are too recent.
  int64_t settled_before_ns_ = 0;
};
