/*
 * Keeps a map from source path to file facts and wave header facts, so that a source whose facts
 * are unchanged can be answered without reading it. Load comes first: it fixes the time limit
 * Settled tests against and fills the map from the record file. Find then answers from the map,
 * while Record enters a source or drops it; both keep the count of entries this run has met. Save
 * weighs that count and changed_ to decide whether to write. One table record travels beside the
 * sources in the same file.
 */
#include "app/source_facts_store.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/memory_file.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000LL;

source_facts::FileFacts RecordOf(const platform::FileIdentity& identity) {
  source_facts::FileFacts file;
  file.size = identity.size;
  file.write_time = identity.write_time;
  file.modified_ns = identity.modified_ns;
  file.changed_ns = identity.changed_ns;
  file.file_id = identity.file_id;
  file.device = identity.device;
  return file;
}

bool SameFacts(const source_facts::FileFacts& a, const source_facts::FileFacts& b) {
  return a.size == b.size && a.write_time == b.write_time && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns && a.file_id == b.file_id && a.device == b.device;
}

bool SameWave(const source_facts::WaveFacts& a, const source_facts::WaveFacts& b) {
  return a.channels == b.channels && a.sample_rate == b.sample_rate &&
         a.bits_per_sample == b.bits_per_sample && a.encodable == b.encodable && a.loop == b.loop &&
         a.loop_start == b.loop_start && a.loop_end == b.loop_end &&
         a.loop_play_count == b.loop_play_count;
}

// Find copies the same eight fields back the other way, and SameWave compares them, so a field
// added here belongs in all three.
source_facts::WaveFacts WaveRecordOf(const CWaveFile& wave) {
  source_facts::WaveFacts facts;
  facts.channels = wave.channels;
  facts.sample_rate = wave.sample_rate;
  facts.bits_per_sample = wave.bits_per_sample;
  facts.encodable = wave.encodable;
  facts.loop = wave.loop;
  facts.loop_start = wave.loop_start;
  facts.loop_end = wave.loop_end;
  facts.loop_play_count = wave.loop_play_count;
  return facts;
}

}  // namespace

void CSourceFactsStore::Load(bool trust) {
  trust_ = trust;
  changed_ = false;
  has_table_ = false;
  entries_.clear();
  paths_.clear();
  in_order_.clear();
  next_ = 0;
  found_count_ = 0;
  // Whole seconds, one before the second the run begins in: a file time
  // in that second or later may yet be shared by a change to come.
  const int64_t now_ns =
      static_cast<int64_t>(platform::FileTimeNow() - platform::kUnixEpochAsFileTime) * 100;
  // The division drops the fraction: a run beginning at 100.7 s gets a limit of 99 s, so a file
  // last touched at 98.9 s can be recorded and one touched at 99.2 s cannot. It is set before the
  // trust test because Record needs it in either case.
  settled_before_ns_ = (now_ns / kNanosecondsPerSecond - 1) * kNanosecondsPerSecond;
  if (!trust) {
    changed_ = true;  // what stands is not taken, so it is written afresh
    return;
  }

  platform::FileFacts facts;
  platform::FileHandle file = platform::OpenFileForRead(source_facts::kFileName, &facts);
  // With no file to open, changed_ stays false, so a run that records nothing also writes nothing.
  if (file == platform::kInvalidFile) return;
  std::vector<unsigned char> bytes;
  // The bound of 1 GiB also keeps the size within the 32 bits that ReadFile takes.
  bool read = facts.size < (1u << 30);
  try {
    if (read) bytes.resize(static_cast<size_t>(facts.size));
  } catch (const std::bad_alloc&) {
    read = false;
  }
  uint32_t done = 0;
  read = read &&
         platform::ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
         done == bytes.size();
  platform::CloseFile(file);
  if (!read) {
    changed_ = true;
    return;
  }
  source_facts::Contents contents;
  try {
    // A damaged or foreign file is not taken at all.
    if (!source_facts::Parse(bytes.data(), bytes.size(), &contents)) {
      changed_ = true;
      return;
    }
    entries_.reserve(contents.sources.size());
    in_order_.reserve(contents.sources.size());
    for (source_facts::SourceRecord& record : contents.sources) {
      // The map's keys are views, so the text must live as long as the store. A deque leaves its
      // strings where they are when it grows at the end; a vector would move them and leave the
      // views dangling.
      paths_.push_back(std::move(record.path));
      Entry entry;
      entry.file = record.file;
      entry.wave = record.wave;
      entry.order = in_order_.size();
      // A path recorded twice is not this program's file.
      const auto added = entries_.emplace(paths_.back(), entry);
      if (!added.second) {
        entries_.clear();
        paths_.clear();
        in_order_.clear();
        changed_ = true;
        return;
      }
      // Growing an unordered_map does not move its elements, so this pointer holds until the entry
      // itself is erased.
      in_order_.emplace_back(added.first->first, &added.first->second);
    }
  } catch (const std::bad_alloc&) {
    entries_.clear();
    paths_.clear();
    in_order_.clear();
    changed_ = true;
    return;
  }
  // Taken last, so that every early return above leaves the store without a table.
  has_table_ = contents.has_table;
  table_ = contents.table;
}

bool CSourceFactsStore::Settled(const platform::FileIdentity& identity) const {
  return identity.modified_ns < settled_before_ns_ && identity.changed_ns < settled_before_ns_;
}

bool CSourceFactsStore::Find(std::string_view path, const platform::FileIdentity& identity,
                             CWaveFile* wave) {
  if (!trust_) return false;
  Entry* in_hand = nullptr;
  if (next_ < in_order_.size() && in_order_[next_].first == path) {
    in_hand = in_order_[next_].second;
  } else {
    auto found = entries_.find(path);
    if (found == entries_.end()) return false;
    in_hand = &found->second;
  }
  Entry& entry = *in_hand;
  // The place moves on even when the facts turn out to differ, since the listing goes on
  // regardless. With five entries read, finding the one at order 1 makes order 2 the next guess.
  // An entry added by Record has order SIZE_MAX and leaves the guess alone.
  if (entry.order < in_order_.size()) next_ = entry.order + 1;
  // The entry stays unmarked here; unless Record then takes the source, a complete Save leaves it
  // out.
  if (!SameFacts(entry.file, RecordOf(identity))) return false;
  MarkFound(entry);
  const source_facts::WaveFacts& facts = entry.wave;
  wave->channels = facts.channels;
  wave->sample_rate = facts.sample_rate;
  wave->bits_per_sample = facts.bits_per_sample;
  wave->encodable = facts.encodable;
  wave->loop = facts.loop;
  wave->loop_start = facts.loop_start;
  wave->loop_end = facts.loop_end;
  wave->loop_play_count = facts.loop_play_count;
  return true;
}

void CSourceFactsStore::Record(std::string_view path, const platform::FileIdentity& identity,
                               const CWaveFile& wave) {
  auto found = entries_.find(path);
  if (!Settled(identity)) {
    // What stands for this path no longer describes its file.
    if (found != entries_.end()) {
      // found_count_ must equal the number of marked entries still in the map, or the comparison
      // in Save goes wrong.
      if (found->second.found) --found_count_;
      // The string stays in paths_, because erasing from the middle of a deque would invalidate
      // the other keys' views. Save passes over it.
      entries_.erase(found);
      // The order no longer holds every entry it names.
      in_order_.clear();
      next_ = 0;
      changed_ = true;
    }
    return;
  }
  const source_facts::FileFacts file = RecordOf(identity);
  const source_facts::WaveFacts facts = WaveRecordOf(wave);
  try {
    if (found == entries_.end()) {
      paths_.emplace_back(path);
      found = entries_.emplace(paths_.back(), Entry()).first;
      changed_ = true;
    }
  } catch (const std::bad_alloc&) {
    return;  // unrecorded, the source is read again next time
  }
  Entry& entry = found->second;
  // Compared before the old values are overwritten: a source read again with the same result
  // causes no write.
  if (!SameFacts(entry.file, file) || !SameWave(entry.wave, facts)) changed_ = true;
  entry.file = file;
  entry.wave = facts;
  MarkFound(entry);
}

void CSourceFactsStore::MarkFound(Entry& entry) {
  // A source met twice counts once; otherwise the count could pass the number of entries.
  if (entry.found) return;
  entry.found = true;
  ++found_count_;
}

bool CSourceFactsStore::TableStands(const std::string& name, const std::string& text) const {
  // The comparisons in memory come first, so the file is looked up only when they all agree.
  if (!trust_ || !has_table_ || table_.name != name || table_.text != text) return false;
  platform::FileIdentity identity;
  // A table kept from an earlier run must also have a time the run may leave.
  return platform::GetFileIdentity(name.c_str(), &identity) &&
         SameFacts(table_.file, RecordOf(identity)) &&
         platform::IsWithinSourceDateEpoch(identity.write_time);
}

void CSourceFactsStore::RecordTable(const std::string& name, const std::string& text) {
  platform::FileIdentity identity;
  if (!platform::GetFileIdentity(name.c_str(), &identity) || !Settled(identity)) {
    ForgetTable();
    return;
  }
  const source_facts::FileFacts file = RecordOf(identity);
  if (has_table_ && table_.name == name && SameFacts(table_.file, file) && table_.text == text) {
    return;
  }
  try {
    table_.name = name;
    table_.text = text;
  } catch (const std::bad_alloc&) {
    // The name may already be replaced when the text fails to copy, so the half-made record is
    // dropped whole.
    ForgetTable();
    return;
  }
  table_.file = file;
  has_table_ = true;
  changed_ = true;
}

void CSourceFactsStore::ForgetTable() {
  // Forgetting when there is no table leaves changed_ alone, so it forces no write.
  if (has_table_) changed_ = true;
  has_table_ = false;
  table_ = source_facts::TableRecord();
}

bool CSourceFactsStore::Save(bool complete) {
  // A source the run no longer has.
  if (complete && found_count_ != entries_.size()) changed_ = true;
  if (!changed_) return true;
  std::vector<unsigned char> bytes;
  try {
    source_facts::Contents contents;
    contents.has_table = has_table_;
    contents.table = table_;
    contents.sources.reserve(entries_.size());
    // In the order they were first recorded: the listing order, run after run.
    for (const std::string& path : paths_) {
      auto found = entries_.find(path);
      // A path recorded again after its record was dropped is written once,
      // from the copy its entry holds.
      if (found == entries_.end() || found->first.data() != path.data() ||
          (complete && !found->second.found)) {
        continue;
      }
      source_facts::SourceRecord record;
      record.path = path;
      record.file = found->second.file;
      record.wave = found->second.wave;
      contents.sources.push_back(std::move(record));
    }
    bytes = source_facts::Write(contents);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (bytes.size() > 0xFFFFFFFFu) return false;
  if (platform::ReplaceRunFileContents(source_facts::kFileName, bytes.data(),
                                       static_cast<uint32_t>(bytes.size())) !=
      platform::ReplaceResult::kReplaced) {
    return false;
  }
  // Cleared only after the replacement succeeded, so a later Save tries again after a failure.
  changed_ = false;
  return true;
}
