#include "clients/timetable_store.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "base/error_report.h"
#include "base/memory_file.h"
#include "base/path_too_long.h"
#include "clients/replacement_message.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace {

// The longest a changed timetable waits to be written while the run goes.
constexpr std::chrono::seconds kSaveInterval{1};

}  // namespace

CTimetableStore::CTimetableStore() : sync_files_(&platform::SyncFilesTogether) {}

CTimetableStore::~CTimetableStore() {
  if (!all_saved_ || !changed_.empty()) SaveAll();
}

void CTimetableStore::Load(const std::vector<CString>& output_folders) {
  last_names_ = nullptr;
  for (const CString& output_folder : output_folders) {
    CString file = output_folder + kTimetableFileName;
    TimetableNames* names = nullptr;
    try {
      // A second row of the same folder starts its map afresh.
      std::unique_ptr<TimetableNames>& slot = timetable_[output_folder];
      slot.reset(new TimetableNames);
      names = slot.get();
    } catch (const std::bad_alloc&) {
      return;
    }
    standing_.erase(output_folder);
    on_disk_.erase(output_folder);
    CMemoryFile data;
    if (!data.Load(file.GetText())) continue;
    if (!timetable_file::Parse(data.GetData(), data.GetSize(), names)) return;
    try {
      if (StandsAsWritten(data.GetData(), data.GetSize(), *names, file.GetText())) {
        standing_.insert(output_folder);
      }
    } catch (const std::bad_alloc&) {
      // Written again at the end, which needs no comparison.
    }
  }
}

bool CTimetableStore::StandsAsWritten(const unsigned char* bytes, int32_t size,
                                      const TimetableNames& names, const char* path) {
  if (timetable_file::SizeOf(names) != size) return false;
  CMemory written;
  if (!written.TryAlloc(size)) return false;
  timetable_file::Write(names, written.GetData());
  if (std::memcmp(written.GetData(), bytes, static_cast<size_t>(size)) != 0) return false;
  // Under SOURCE_DATE_EPOCH a file of a later time is written again, so
  // that every timetable of the run takes no later time.
  uint64_t seconds = 0;
  if (!platform::SourceDateEpochSeconds(&seconds)) return true;
  platform::FileFacts facts;
  return platform::GetReadableFileFacts(path, &facts) &&
         platform::IsWithinSourceDateEpoch(facts.write_time);
}

bool CTimetableStore::Holds(const CString& output_folder, const CString& wav_name,
                            uint64_t write_time, int32_t ratio) const {
  auto folder = timetable_.find(output_folder);
  if (folder == timetable_.end() || folder->second == nullptr) return false;
  const TimetableNames& names = *folder->second;
  TimetableNames::const_iterator record = names.end();
  if (last_names_ == &names) {
    const auto next = std::next(last_record_);
    if (next != names.end() && next->first == wav_name) record = next;
  }
  if (record == names.end()) record = names.find(wav_name);
  if (record == names.end()) return false;
  last_names_ = &names;
  last_record_ = record;
  return record->second.write_time == write_time && record->second.ratio == ratio;
}

bool CTimetableStore::MayBeOnDisk(const CString& output_folder, const CString& wav_name,
                                  uint64_t write_time, int32_t ratio) const {
  auto folder = on_disk_.find(output_folder);
  if (folder != on_disk_.end()) {
    auto changed = folder->second.find(wav_name);
    if (changed != folder->second.end()) {
      const TimetableEntry* entry = changed->second.get();
      return entry != nullptr && entry->write_time == write_time && entry->ratio == ratio;
    }
  }
  // Unchanged since it was read or written: what is held is on the disk.
  return Holds(output_folder, wav_name, write_time, ratio);
}

void CTimetableStore::Update(const CString& output_folder, const CString& wav_name,
                             uint64_t write_time, int32_t ratio) {
  try {
    std::unique_ptr<TimetableNames>& names = timetable_[output_folder];
    if (names == nullptr) names.reset(new TimetableNames);
    // The record on the disk, kept at the first change since it was
    // written.
    std::map<CString, std::unique_ptr<TimetableEntry>>& changed = on_disk_[output_folder];
    if (changed.find(wav_name) == changed.end()) {
      auto held = names->find(wav_name);
      std::unique_ptr<TimetableEntry> before;
      if (held != names->end()) before.reset(new TimetableEntry(held->second));
      changed[wav_name] = std::move(before);
    }
    TimetableEntry& entry = (*names)[wav_name];
    entry.write_time = write_time;
    entry.ratio = ratio;
    changed_.insert(output_folder);
    standing_.erase(output_folder);
    all_saved_ = false;
  } catch (const std::bad_alloc&) {
    // Unrecorded, the file is encoded again on the next run.
  }
}

void CTimetableStore::AwaitSync(const CString& output_folder, const std::string& path) {
  try {
    awaiting_sync_[output_folder].push_back(path);
  } catch (const std::bad_alloc&) {
    // Synced alone, at once, so that nothing is left unsynced.
    platform::SyncFileAt(path.c_str());
    platform::SyncFolder(output_folder.GetText());
  }
}

bool CTimetableStore::SaveAll() {
  const bool saved = SaveFolders(true);
  all_saved_ = true;
  return saved;
}

bool CTimetableStore::SaveWhenDue() {
  if (changed_.empty()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (saved_once_ && now - last_save_ < kSaveInterval) return true;
  return SaveFolders(false);
}

bool CTimetableStore::SaveFolders(bool all) {
  bool saved = true;
  for (const auto& folder : timetable_) {
    if (folder.second == nullptr) continue;
    const bool changed = changed_.count(folder.first) != 0;
    if (!all && !changed) continue;
    // A file that holds what would be written stays as it is.
    if (!changed && standing_.count(folder.first) != 0) continue;
    const Saved result = SaveFolder(folder.first, *folder.second);
    if (result == Saved::kWritten) {
      on_disk_.erase(folder.first);
      try {
        standing_.insert(folder.first);
      } catch (const std::bad_alloc&) {
        // Written once more at the end, which is no loss.
      }
    }
    // A timetable that did not change and cannot be written again loses
    // nothing: the file on disk holds the same records.
    if (result == Saved::kFailed && changed) {
      const CString path = folder.first + kTimetableFileName;
      ErrorBox("[%s]セーブに失敗しました。この実行で圧縮したファイルは次回また圧縮されます%s",
               path.GetText(), PathTooLongLine(path.GetText()).GetText());
      saved = false;
    }
    if (result == Saved::kReadOnly && changed) {
      ReportNotReplaced((folder.first + kTimetableFileName).GetText(),
                        platform::FileFailure::kReadOnly,
                        NotReplacedConsequence::kEncodedAgainNextRun);
      saved = false;
    }
  }
  // A failure has been told once; it is not told again at the end.
  changed_.clear();
  last_save_ = std::chrono::steady_clock::now();
  saved_once_ = true;
  return saved;
}

CTimetableStore::Saved CTimetableStore::SaveFolder(const CString& folder,
                                                   const TimetableNames& names) {
  // A row without an "ogg" folder has no timetable to keep.
  if (!platform::IsFolder(folder.GetText())) return Saved::kNoFolder;
  // The files the timetable names are on the disk before it is.
  auto awaiting = awaiting_sync_.find(folder);
  if (awaiting != awaiting_sync_.end() && !awaiting->second.empty()) {
    if (!sync_files_(awaiting->second, folder.GetText())) return Saved::kFailed;
    awaiting->second.clear();
  }
  const int32_t size = timetable_file::SizeOf(names);
  CMemoryFile data;
  if (size <= 0 || !data.Alloc(size)) return Saved::kFailed;
  timetable_file::Write(names, data.GetData());
  const CString path = folder + kTimetableFileName;
  if (platform::IsReadOnlyFile(path.GetText())) return Saved::kReadOnly;
  return platform::ReplaceRunFileContents(path.GetText(), data.GetData(),
                                          static_cast<uint32_t>(size)) ==
                 platform::ReplaceResult::kReplaced
             ? Saved::kWritten
             : Saved::kFailed;
}
