#include "inspect/script_check.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/file_list.h"
#include "inspect/display_text.h"
#include "inspect/entry_data.h"
#include "packwright/qpk_layout.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "script/link_name.h"
#include "script/link_number.h"
#include "script/link_script.h"
#include "script/ogg_name.h"
#include "script/script_path.h"
#include "timetable/timetable.h"

namespace {

// One file that the script registers.
struct ExpectedFile {
  std::string path;  // as registered, relative to the script's folder
  int32_t volume = 0;
  // For an Ogg file: why the timetable would have it encoded again; empty
  // when it is current.
  std::string stale;
};

// Why a run would encode `wav_name` of `entry` again, by the timetable of
// its output folder (`records`); empty when its Ogg file is current. That
// the Ogg file exists is held against the set separately.
std::string StaleReason(const CCategoryEntry& entry, const CString& wav_name,
                        const TimetableNames& records) {
  auto record = records.find(wav_name);
  if (record == records.end()) return "the timetable has no record of its WAV file";
  FileByteSource wav;
  uint64_t time = 0;
  if (!wav.Open((entry.source_folder + wav_name).GetText()) || !wav.GetWriteTime(&time)) {
    return "its WAV file cannot be opened";
  }
  const uint64_t recorded = record->second.write_time;
  if (recorded != time) {
    return "its WAV file has changed since it was encoded (" + FileTimeText(recorded) + ", now " +
           FileTimeText(time) + ")";
  }
  if (record->second.ratio != entry.ratio) {
    return Format("it was encoded with ratio %d, the script gives %d", record->second.ratio,
                  entry.ratio);
  }
  return "";
}

// The records of the "timetable.dat" in `output_folder`; none when it is
// missing or unreadable, as for a run.
TimetableNames LoadTimetable(const CString& output_folder) {
  TimetableNames records;
  std::vector<unsigned char> bytes;
  std::string error;
  if (LoadWholeFile((output_folder + "timetable.dat").GetText(), 0x7FFFFFFF, &bytes, &error)) {
    timetable_file::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), &records);
  }
  return records;
}

// The file-name part of a CP932 path: behind its last separator.
std::string FileNamePart(const std::string& path) {
  size_t name = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(path[i]);
    if (platform::IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\' || b == '/') {
      name = i + 1;
    }
  }
  return path.substr(name);
}

class ScriptCheck {
 public:
  ScriptCheck(QpkVolumeSet* set, std::vector<std::string>* differences)
      : set_(*set), differences_(*differences) {}

  // Reads the script in the current folder; false after a difference line.
  bool LoadScript(const CString& file_name, const std::string& shown);
  void CheckBaseName();
  // Lists and numbers the files of every row, up to the first one at which
  // a run would stop.
  void CollectFiles();
  void CompareFiles(size_t* matched);

 private:
  void Difference(const std::string& text) { differences_.push_back(script_ + ": " + text); }
  // False when the run would stop at this file (the difference is added).
  bool Expect(int row, const CCategoryEntry& entry, const CString& name, const CString& path,
              const std::string& stale);
  // Empty when the entry holds the file's bytes and time; else the difference.
  std::string CompareEntry(QpkVolumeFile& volume, const QpkStoredEntry& entry,
                           const ExpectedFile& file);

  QpkVolumeSet& set_;
  std::vector<std::string>& differences_;
  std::string script_;
  CLinkScript script_data_;
  std::map<int32_t, ExpectedFile> expected_;
};

bool ScriptCheck::LoadScript(const CString& file_name, const std::string& shown) {
  script_ = shown;
  if (script_data_.Load(file_name)) return true;
  Difference("cannot be read as a link script (its message is above)");
  return false;
}

void ScriptCheck::CheckBaseName() {
  // The volumes are the link name less its volume letter and ".qpk".
  const std::string link_name = script_data_.GetLinkName().GetText();
  CString base_name;
  LinkBaseNameOf(script_data_.GetLinkName(), &base_name);  // the script holds 6 bytes or more
  const std::string base = FileNamePart(base_name.GetText());
  if (set_.base.empty() || FileNamePart(set_.base) != base) {
    Difference(Format("the link name %s names the volumes %s?.qpk, not these",
                      DisplayText(link_name).c_str(), DisplayText(base).c_str()));
  }
}

bool ScriptCheck::Expect(int row, const CCategoryEntry& entry, const CString& name,
                         const CString& path, const std::string& stale) {
  const std::string shown = DisplayText(path.GetText());
  const LinkNumber link = LinkNumberOf(name, entry.link_offset);
  if (!link.numbered) {
    Difference(
        Format("row %d: %s has no number in its name; the run stops there", row, shown.c_str()));
    return false;
  }
  const int32_t volume = VolumeOfDrive(entry.drive_index);
  if (!link.accepted || volume == 0) {
    Difference(
        Format("row %d: %s would be link number %lld on drive index %d, which the linker "
               "refuses; the run stops there",
               row, shown.c_str(), static_cast<long long>(link.sum), entry.drive_index));
    return false;
  }
  ExpectedFile file;
  file.path = path.GetText();
  file.volume = volume;
  file.stale = stale;
  auto placed = expected_.emplace(link.link, file);
  if (!placed.second) {
    Difference(
        Format("row %d: %s would take link number %lld, which %s has already; the run "
               "stops there",
               row, shown.c_str(), static_cast<long long>(link.link),
               DisplayText(placed.first->second.path).c_str()));
    return false;
  }
  return true;
}

void ScriptCheck::CollectFiles() {
  for (int i = 0; i < script_data_.GetCount(); ++i) {
    const CCategoryEntry& entry = *script_data_.GetEntry(i);
    const int row = i + 1;
    CFileList list;
    list.List(entry.source_folder, "*.wav");
    const std::string folder = DisplayText(entry.source_folder.GetText());
    if (!list.IsComplete()) {
      Difference(Format("row %d: a file name in %s has no Shift_JIS form; the run stops there", row,
                        folder.c_str()));
      return;
    }
    if (list.GetCount() == 0) {
      Difference(Format("row %d: %s holds no WAV files; the run stops there", row, folder.c_str()));
      return;
    }
    const CString output_folder = OggFolderOf(entry.source_folder);
    const TimetableNames records = entry.ogg ? LoadTimetable(output_folder) : TimetableNames();
    for (int k = 0; k < list.GetCount(); ++k) {
      CString name = list.GetName(k);
      CString path = entry.source_folder + name;
      std::string stale;
      // For an "ogg" row the Ogg file in the row's output folder is stored.
      if (entry.ogg) {
        stale = StaleReason(entry, name, records);
        if (OggNameOf(name, &name)) path = output_folder + name;
      }
      if (!Expect(row, entry, name, path, stale)) return;
    }
  }
}

std::string ScriptCheck::CompareEntry(QpkVolumeFile& volume, const QpkStoredEntry& entry,
                                      const ExpectedFile& file) {
  FileByteSource source;
  if (!source.Open(file.path.c_str())) {
    return "its source cannot be opened: " + DisplayText(platform::LastSystemErrorText());
  }
  const std::string name = file.path.substr(qpk::FileNameOffset(file.path.c_str()));
  if (entry.name != name) return "it is stored as " + DisplayText(entry.name);
  if (entry.data_size != source.Size()) {
    return Format("it holds %u bytes, its source %llu", entry.data_size,
                  static_cast<unsigned long long>(source.Size()));
  }
  uint64_t time = 0;
  if (source.GetWriteTime(&time) && time != entry.write_time) {
    return "it has the file time " + FileTimeText(entry.write_time) + ", its source " +
           FileTimeText(time);
  }
  uint64_t at = 0;
  int64_t first_difference = -1;
  std::vector<unsigned char> theirs;
  const bool read = ForEachDataPiece(volume, entry, [&](const unsigned char* data, uint32_t size) {
    if (!source.ReadBytes(at, size, &theirs)) return false;
    if (std::memcmp(data, theirs.data(), size) != 0) {
      for (uint32_t i = 0; i < size; ++i) {
        if (data[i] != theirs[i]) {
          first_difference = static_cast<int64_t>(at + i);
          return false;
        }
      }
    }
    at += size;
    return true;
  });
  if (first_difference >= 0) {
    return Format("its bytes differ from its source's from byte %lld on",
                  static_cast<long long>(first_difference));
  }
  if (!read) return "its bytes or its source's cannot be read";
  return "";
}

void ScriptCheck::CompareFiles(size_t* matched) {
  std::map<int32_t, std::pair<QpkVolumeFile*, const QpkStoredEntry*>> stored;
  for (QpkVolumeFile& v : set_.volumes) {
    for (const QpkStoredEntry& e : v.entries) {
      if (e.link != 0) stored[e.link] = {&v, &e};
    }
  }
  for (const auto& [link, file] : expected_) {
    const std::string what = Format("link %d (%s)", link, DisplayText(file.path).c_str());
    auto found = stored.find(link);
    if (found == stored.end()) {
      Difference(what + ": is not in the set");
      continue;
    }
    QpkVolumeFile& volume = *found->second.first;
    const QpkStoredEntry& entry = *found->second.second;
    stored.erase(found);
    if (volume.volume != file.volume) {
      Difference(what + Format(": is in volume %c, the script puts it in volume %c",
                               VolumeLetter(volume.volume), VolumeLetter(file.volume)));
      continue;
    }
    if (!entry.readable) {
      Difference(what + ": its entry is damaged");
      continue;
    }
    const std::string difference = CompareEntry(volume, entry, file);
    if (!difference.empty()) {
      Difference(what + ": " + difference);
      continue;
    }
    // The set holds the Ogg file, but a run would make it anew.
    if (!file.stale.empty()) {
      Difference(what + ": " + file.stale + "; a run would encode it again");
      continue;
    }
    ++*matched;
  }
  for (const auto& [link, place] : stored) {
    Difference(
        Format("link %d (%s in volume %c): is in the set, but the script registers nothing "
               "under it",
               link, DisplayText(place.second->name).c_str(), VolumeLetter(place.first->volume)));
  }
}

}  // namespace

void CheckSetAgainstScript(const std::string& script_path, QpkVolumeSet* set,
                           std::vector<std::string>* differences, size_t* matched) {
  *matched = 0;
  const std::string shown = DisplayText(script_path);
  ScriptLocation location;
  if (SplitScriptPath(CString(script_path.c_str()), &location) != CommandLineResult::kOk) {
    differences->push_back(shown + ": names no link script");
    return;
  }
  // The volumes are open already; relative paths from here on are the run's.
  if (location.folder.GetLength() > 0 &&
      !platform::ChangeCurrentFolder(location.folder.GetText())) {
    differences->push_back(shown + ": its folder cannot be entered");
    return;
  }
  ScriptCheck check(set, differences);
  if (!check.LoadScript(location.file_name, shown)) return;
  check.CheckBaseName();
  check.CollectFiles();
  check.CompareFiles(matched);
}
