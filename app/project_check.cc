#include "app/project_check.h"

#include <deque>
#include <new>

#include "app/audio_check.h"
#include "archive_volume_layout.h"
#include "audio/source_rules.h"
#include "audio/wave_file.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "clients/archive_linker.h"
#include "base/file_reader.h"
#include "platform/file_system.h"
#include "script/link_name.h"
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
  if (audio_) measurements_.Load();
  for (int i = 0; i < rows; ++i) CheckRow(*script.GetEntry(i), script.GetLinkKind());
  CheckVolumeSizes(script.GetLinkName());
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
  // The sources are read here one after another and measured on the
  // threads meanwhile; each is listed once it and every one before it are
  // done. At most a few per thread wait, open.
  CEncodingPool pool;
  bool pool_started = false;
  const size_t most_pending = static_cast<size_t>(threads_) * 4 + 4;
  std::deque<std::unique_ptr<PendingSource>> pending;
  auto finish_done = [&](bool wait) {
    while (!pending.empty()) {
      PendingSource& front = *pending.front();
      if (front.submitted && !pool.IsFinished(&front.task)) {
        if (!wait) return;
        pool.WaitForChange(50);
        continue;
      }
      FinishSource(entry, kind, front, &row);
      pending.pop_front();
    }
  };
  for (int i = 0; i < list.GetCount(); ++i) {
    finish_done(false);
    while (pool_started && (pool.GetQueuedCount() >= threads_ || pending.size() >= most_pending)) {
      pool.WaitForChange(50);
      finish_done(false);
    }
    std::unique_ptr<PendingSource> source(new (std::nothrow) PendingSource);
    if (!source) {
      ErrorBox("メモリが足りません(CProjectCheck::Run())");
      break;
    }
    source->name = list.GetName(i);
    ReadSource(entry, source.get());
    if (source->submitted && !pool_started) {
      pool.StartMeasuring(threads_);
      pool_started = true;
    }
    pending.push_back(std::move(source));
    if (pending.back()->submitted) pool.Submit(&pending.back()->task);
  }
  finish_done(true);
  pool.Stop();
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

void CProjectCheck::ReadSource(const CCategoryEntry& entry, PendingSource* source) {
  source->path = entry.source_folder + source->name;
  std::unique_ptr<CFileReader> reader(new (std::nothrow) CFileReader);
  source->failure = reader ? "ファイルが開けません" : "解析用メモリが足りません";
  if (reader && reader->Open(source->path)) {
    source->wave = CWaveFile::ReadFrom(*reader, &source->failure);
  }
  if (!source->wave || !(audio_ || report_ != nullptr)) return;
  source->recorded = true;
  ReportFile& file = source->file;
  file.name = source->name;
  CString linked = source->name;
  if (entry.ogg) OggNameOf(source->name, &linked);
  const LinkNumber link = LinkNumberOf(linked, entry.link_offset);
  if (link.numbered) file.link = link.link;
  file.wav_bytes = reader->GetSize();
  SetReportFormat(*source->wave, &file);
  if (!audio_) return;
  const double silence = settings_.LimitsOf(entry.source_folder.GetText()).silence_dbfs;
  source->measured = measurements_.Find(source->path, reader->GetSize(), reader->GetWriteTime(),
                                        silence, &source->measurement);
  if (source->measured) return;
  // Measured on a thread, from the file in blocks.
  CEncodingTask& task = source->task;
  task.encode = false;
  task.measure.wanted = true;
  task.measure.wave = *source->wave;
  task.measure.silence_dbfs = silence;
  task.source = std::move(reader);
  task.source_path = source->path;
  task.name = source->name;
  source->submitted = true;
}

void CProjectCheck::FinishSource(const CCategoryEntry& entry, LinkKind kind, PendingSource& source,
                                 ReportRow* row) {
  const CString& path = source.path;
  const std::unique_ptr<CWaveFile>& wave = source.wave;
  // Each check below stands on its own: a file may break several.
  if (!wave) ErrorBox("[%s] %s", path.GetText(), source.failure);
  if (source.recorded) {
    ReportFile& file = source.file;
    if (audio_) {
      if (!source.measured && source.task.measure.result == MeasureResult::kMeasured) {
        source.measured = true;
        source.measurement = source.task.measure.measurement;
      }
      // A file that is not PCM is left unmeasured: its rules tell of it.
      if (source.measured) {
        TakeMeasurement(source.measurement, settings_.LimitsOf(entry.source_folder.GetText()),
                        &file);
      }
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
  const CString& name = source.name;
  if (!entry.ogg) {
    // The run registers the WAV file itself, with the size it has now.
    platform::FileFacts facts;
    const bool known = platform::GetReadableFileFacts(path.GetText(), &facts);
    if (CheckLinkNumber(entry, name, path)) {
      AddToVolume(entry, name, known ? facts.size : 1, known);
    }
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
  // Its size is known once it is encoded: here it counts as one byte, the
  // least a stored file has (one of none fails the link).
  if (CheckLinkNumber(entry, ogg_name, OggFolderOf(entry.source_folder) + ogg_name)) {
    AddToVolume(entry, ogg_name, 1, false);
  }
}

bool CProjectCheck::CheckLinkNumber(const CCategoryEntry& entry, const CString& name,
                                    const CString& path) {
  const LinkNumber link = LinkNumberOf(name, entry.link_offset);
  if (!link.numbered) {
    CString line;
    line.Format("[%s]番号の取得に失敗しました", path.GetText());
    ReportProblem(line.GetText());
    return false;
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
    return false;
  }
  links_.insert(link.link);
  ++volume_files_[volume - 1];
  return true;
}

void CProjectCheck::AddToVolume(const CCategoryEntry& entry, const CString& name, uint64_t size,
                                bool known) {
  // Registered, so the drive is one of the archive's volumes; the stored
  // name is the file's own name, which holds no folder.
  VolumeTally& volume = volumes_[VolumeOfDrive(entry.drive_index) - 1];
  ++volume.entries;
  volume.entry_bytes +=
      ArchiveEntrySize(ArchiveHeaderSize(static_cast<uint64_t>(name.GetLength())), size);
  if (!known) volume.at_least = true;
}

void CProjectCheck::CheckVolumeSizes(const CString& link_name) {
  CString base_name;
  // Without a base name the run stops before it links.
  if (links_.empty() || !LinkBaseNameOf(link_name, &base_name)) return;
  const uint64_t highest_link = static_cast<uint64_t>(*links_.rbegin());
  for (int32_t v = 1; v <= kArchiveVolumeCount; ++v) {
    const VolumeTally& volume = volumes_[v - 1];
    if (volume.entries == 0) continue;
    const uint64_t size = ArchiveVolumeSize(volume.entries, volume.entry_bytes, highest_link);
    if (ArchiveVolumeFits(size)) continue;
    const CString line =
        VolumeTooLargeText(VolumeFileNameOf(base_name, v).GetText(), size, volume.at_least);
    ReportProblem(line.GetText());
  }
}
