#include "app/project_check.h"

#include <climits>

#include "app/category_job.h"
#include "audio/source_rules.h"
#include "audio/wave_file.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "clients/ogg_encoder.h"
#include "platform/file_system.h"
#include "script/link_script.h"
#include "script/ogg_folder_rule.h"

namespace {

// What the archive accepts: link numbers 1 to 65535, at most 65535 files
// in one volume.
constexpr int32_t kHighestLink = 65535;
constexpr int32_t kVolumeCapacity = 0xFFFF;

// A file, not a folder, stands where the row's "ogg" folder must be.
bool OggFolderBlocked(const CCategoryEntry& entry) {
  CString folder = COggEncoder::OutputFolderOf(entry.source_folder);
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
    return;
  }
  for (int i = 0; i < list.GetCount(); ++i) CheckSource(entry, kind, list.GetName(i));
}

void CProjectCheck::CheckSource(const CCategoryEntry& entry, LinkKind kind, const CString& name) {
  const CString path = entry.source_folder + name;
  // Each check below stands on its own: a file may break several.
  std::unique_ptr<CWaveFile> wave = CWaveFile::Read(path);  // reports its own failure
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
  COggEncoder::OggNameOf(name, &ogg_name);  // a listed "*.wav" name has the three bytes
  CheckLinkNumber(entry, ogg_name, COggEncoder::OutputFolderOf(entry.source_folder) + ogg_name);
}

void CProjectCheck::CheckLinkNumber(const CCategoryEntry& entry, const CString& name,
                                    const CString& path) {
  int32_t number = CCategoryJob::GetLinkNumber(name);
  if (number == -1) {
    CString line;
    line.Format("[%s]番号の取得に失敗しました", path.GetText());
    ReportProblem(line.GetText());
    return;
  }
  // As the run adds the offset: digits too many for 32 bits, or a sum
  // outside 32 bits, are refused whatever the offset.
  const int64_t sum = static_cast<int64_t>(number) + entry.link_offset;
  const bool in_range = number != INT32_MAX && sum >= 1 && sum <= kHighestLink;
  const int32_t drive = entry.drive_index;
  const bool volume_ok = drive >= 0 && drive < 26 && volume_files_[drive] < kVolumeCapacity;
  if (!in_range || !volume_ok || links_.count(static_cast<int32_t>(sum)) != 0) {
    CString line;
    line.Format("[%s]リンカの登録に失敗しました。番号が２重登録されている可能性があります",
                path.GetText());
    ReportProblem(line.GetText());
    return;
  }
  links_.insert(static_cast<int32_t>(sum));
  ++volume_files_[drive];
}
