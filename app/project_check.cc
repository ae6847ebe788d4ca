#include "app/project_check.h"

#include "app/audio_check.h"
#include "audio/source_rules.h"
#include "audio/wave_file.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "platform/file_system.h"
#include "script/link_number.h"
#include "script/link_script.h"
#include "script/ogg_name.h"
#include "script/ratio_conflicts.h"

namespace {

// A file, not a folder, stands where the row's "ogg" folder must be.
bool OggFolderBlocked(const CCategoryEntry& entry) {
  CString folder = OggFolderOf(entry.source_folder);
  folder[folder.GetLength() - 1] = '\0';  // without its trailing separator
  if (platform::IsFolder(folder.GetText())) return false;
  platform::FileHandle file = platform::OpenFileForRead(folder.GetText());
  if (file == platform::kInvalidFile) return false;
  platform::CloseFile(file);
  return true;
}

}  // namespace

bool CProjectCheck::Run(const CString& script_file_name) {
  const int before = GetProblemCount();
  CLinkScript script;
  SetProblemPlace(script_file_name.GetText());
  const bool loaded = script.Load(script_file_name);
  SetProblemPlace("");
  // After a broken row nothing more of the script can be read; the rows
  // read whole before it are still checked. The last entry of a failed
  // load is the incomplete one.
  const int rows = loaded ? script.GetCount() : script.GetCount() - 1;
  for (const CString& conflict : FindOggRatioConflicts(script, rows)) {
    ReportProblem(conflict.GetText());
  }
  // Limits that cannot be read are listed; the sources are then checked
  // without being measured.
  if (audio_ && !LoadAudioSettings(script, rows, &settings_)) audio_ = false;
  for (int i = 0; i < rows; ++i) CheckRow(*script.GetEntry(i), script.GetLinkKind());
  return loaded && GetProblemCount() == before;
}

void CProjectCheck::CheckRow(const CCategoryEntry& entry, LinkKind kind) {
  CFileList list;
  list.List(entry.source_folder, "*.wav");  // names without a CP932 form are reported
  if (list.GetCount() == 0 && list.IsComplete()) {
    CString line;
    line.Format("[%s]にwavファイルがありません", entry.source_folder.GetText());
    ReportProblem(line.GetText());
    const char* no_folder = NoFolderReason(entry.source_folder);
    if (no_folder != nullptr) ProblemDetail("[%s]%s", entry.source_folder.GetText(), no_folder);
    return;
  }
  ReportRow row;
  row.folder = entry.source_folder;
  row.ogg = entry.ogg;
  for (int i = 0; i < list.GetCount(); ++i) CheckSource(entry, kind, list.GetName(i), &row);
  if (audio_) {
    const AudioLimits& limits = settings_.LimitsOf(entry.source_folder.GetText());
    row.has_limits = true;
    row.limits = limits;
    for (size_t i : AddLoudnessSpread(limits, &row)) {
      const CString line =
          AudioProblemLine(entry.source_folder + row.files[i].name, row.files[i].problems.back());
      ReportProblem(line.GetText());
    }
  }
  if (report_ != nullptr) report_->rows.push_back(row);
}

void CProjectCheck::CheckSource(const CCategoryEntry& entry, LinkKind kind, const CString& name,
                                ReportRow* row) {
  const CString path = entry.source_folder + name;
  // Each check below stands on its own: a file may break several.
  std::unique_ptr<CWaveFile> wave = CWaveFile::Read(path);  // reports its own failure
  if (wave && (audio_ || report_ != nullptr)) {
    ReportFile file;
    file.name = name;
    CString linked = name;
    if (entry.ogg) OggNameOf(name, &linked);
    const LinkNumber link = LinkNumberOf(linked, entry.link_offset);
    if (link.numbered) file.link = link.link;
    platform::FileHandle handle = platform::OpenFileForRead(path.GetText());
    if (handle != platform::kInvalidFile) {
      platform::GetFileSize(handle, &file.wav_bytes);
      platform::CloseFile(handle);
    }
    if (audio_) {
      MeasureSource(path, settings_.LimitsOf(entry.source_folder.GetText()), &file);
      for (const AudioProblem& problem : file.problems) {
        ReportProblem(AudioProblemLine(path, problem).GetText());
      }
    }
    row->files.push_back(file);
  }
  if (wave) {
    const char* broken = BrokenSourceRule(*wave, kind == kLinkKindB);
    if (broken != nullptr) {
      CString line;
      line.Format("[%s]%s", path.GetText(), broken);
      ReportProblem(line.GetText());
    }
  }
  if (!entry.ogg) {
    CheckLinkNumber(entry, name, path);
    return;
  }
  // The encoder takes qualities 0 to 1 (ratio 0 to 100) and the formats of
  // encodable_format.h only, and an Ogg file cannot be written where a file
  // stands in place of the "ogg" folder.
  if (entry.ratio < 0 || entry.ratio > 100 || (wave && !wave->encodable) ||
      OggFolderBlocked(entry)) {
    CString line;
    line.Format("[%s]ogg圧縮に失敗しました", path.GetText());
    ReportProblem(line.GetText());
  }
  // The run registers the Ogg file: x.wav in se\ becomes se\ogg\x.ogg.
  CString ogg_name;
  OggNameOf(name, &ogg_name);  // a listed "*.wav" name has the three bytes
  CheckLinkNumber(entry, ogg_name, OggFolderOf(entry.source_folder) + ogg_name);
}

void CProjectCheck::CheckLinkNumber(const CCategoryEntry& entry, const CString& name,
                                    const CString& path) {
  const LinkNumber link = LinkNumberOf(name, entry.link_offset);
  if (!link.numbered) {
    CString line;
    line.Format("[%s]番号の取得に失敗しました", path.GetText());
    ReportProblem(line.GetText());
    return;
  }
  // As the run registers it: a link the archive takes, on a volume the
  // archive has, with room left, not taken before.
  const int32_t volume = VolumeOfDrive(entry.drive_index);
  const bool volume_ok = volume != 0 && volume_files_[volume - 1] < kArchiveVolumeFiles;
  if (!link.accepted || !volume_ok || links_.count(link.link) != 0) {
    CString line;
    line.Format("[%s]リンカの登録に失敗しました。番号が２重登録されている可能性があります",
                path.GetText());
    ReportProblem(line.GetText());
    return;
  }
  links_.insert(link.link);
  ++volume_files_[volume - 1];
}
