#include "clients/ogg_encoder.h"

#include <new>
#include <string>

#include "base/error_report.h"
#include "base/file_handle.h"
#include "base/memory_file.h"
#include "clients/component_library.h"
#include "platform/file_system.h"

namespace {

const char kTimetableName[] = "timetable.dat";
const char kOutputFolderName[] = "ogg";
// The longest a changed timetable waits to be written while the run goes.
constexpr std::chrono::seconds kSaveInterval{1};

}  // namespace

CString COggEncoder::OutputFolderOf(const CString& source_folder) {
  return source_folder + kOutputFolderName + "\\";
}

void COggEncoder::MakeOutputFolder(const CString& source_folder) {
  platform::MakeFolder((source_folder + kOutputFolderName).GetText());
}

bool COggEncoder::OggNameOf(const CString& wav_name, CString* ogg_name) {
  int length = wav_name.GetLength();
  if (length < 3) return false;
  *ogg_name = wav_name;
  (*ogg_name)[length - 3] = 'o';
  (*ogg_name)[length - 2] = 'g';
  (*ogg_name)[length - 1] = 'g';
  return true;
}

float COggEncoder::QualityOf(int32_t ratio) { return static_cast<float>(ratio) * 0.01f; }

COggEncoder::COggEncoder() = default;

COggEncoder::~COggEncoder() {
  // The timetables are written only once the component is gone.
  encoder_.Reset();
  if (!all_saved_ || !changed_.empty()) SaveTimetable();
}

bool COggEncoder::Init(const CLinkScript& script) {
  if (!encoder_.Load("Tunepress.dll", kOggEncoderId)) {
    return ErrorBox("Tunepress.dllが見つかりません");
  }
  script_ = &script;
  LoadTimetable();
  return true;
}

bool COggEncoder::Encode(const CString& source_folder, const CString& output_folder,
                         const CString& wav_name, int32_t ratio) {
  CString path = source_folder + wav_name;
  uint32_t time_low = 0;
  uint32_t time_high = 0;
  {
    CFileHandle file;
    if (!file.OpenRead(path.GetText())) return false;
    file.GetWriteTime(&time_low, &time_high);
  }
  if (IsCurrent(output_folder, wav_name, time_low, time_high, ratio)) return true;

  CString ogg_name;
  if (encoder_.get() == nullptr || !OggNameOf(wav_name, &ogg_name)) return false;
  CMemoryFile input;
  if (!input.Load(path.GetText())) return false;
  std::string partial;
  CString failure;
  if (!EncodeToPartial(encoder_.get(), input, ratio, output_folder + ogg_name, &partial,
                       &failure)) {
    if (failure.GetLength() > 0) ErrorBox("%s", failure.GetText());
    return false;
  }
  return Commit(output_folder, wav_name, time_low, time_high, ratio, partial);
}

IOggEncoder* COggEncoder::CreateEncoderObject() {
  return encoder_.CreateAnother("Tunepress.dll", kOggEncoderId);
}

bool COggEncoder::LoadSource(CFileReader* source, const CString& path, CMemory* image,
                             CString* failure) {
  *failure = "";
  if (source == nullptr) return false;
  // The messages are those of CMemoryFile::Load, which Encode uses.
  switch (source->ReadWhole(image)) {
    case CFileReader::WholeResult::kRead:
      return true;
    case CFileReader::WholeResult::kEmpty:
      return false;
    case CFileReader::WholeResult::kTooLarge:
      failure->Format("CMemoryFile::Load(%s) ファイルサイズが2Gを超えています", path.GetText());
      return false;
    case CFileReader::WholeResult::kFailed:
      break;
  }
  failure->Format("CMemoryFile::Load(%s) ファイルのロードに失敗しました", path.GetText());
  return false;
}

bool COggEncoder::EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                                  const CString& ogg_path, std::string* partial, CString* failure) {
  *failure = "";
  partial->clear();
  if (encoder == nullptr || image.GetSize() <= 0) return false;
  CMemoryFile output;
  if (!encoder->Encode(image.GetData(), image.GetSize(), QualityOf(ratio), &output)) return false;
  const platform::ReplaceResult written = platform::WriteReplacement(
      ogg_path.GetText(), output.GetData(), static_cast<uint32_t>(output.GetSize()), partial);
  if (written == platform::ReplaceResult::kWriteFailed) {
    failure->Format("CMemoryFile::Save(%s) ファイルのセーブに失敗しました", ogg_path.GetText());
  }
  if (written != platform::ReplaceResult::kReplaced) {
    partial->clear();
    return false;
  }
  return true;
}

bool COggEncoder::Commit(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                         uint32_t time_high, int32_t ratio, const std::string& partial) {
  CString ogg_name;
  if (!OggNameOf(wav_name, &ogg_name)) {
    Discard(partial);
    return false;
  }
  const CString path = output_folder + ogg_name;
  if (platform::FinishReplacement(partial, path.GetText()) != platform::ReplaceResult::kReplaced) {
    return false;
  }
  // Recorded only now that the complete Ogg file is in place.
  Update(output_folder, wav_name, time_low, time_high, ratio);
  ++encoded_count_;
  return true;
}

void COggEncoder::Discard(const std::string& partial) { platform::AbandonReplacement(partial); }

bool COggEncoder::IsCurrent(const CString& output_folder, const CString& wav_name,
                            uint32_t time_low, uint32_t time_high, int32_t ratio) {
  if (ignore_timetable_) return false;
  auto folder = timetable_.find(output_folder);
  if (folder == timetable_.end() || folder->second == nullptr) return false;
  auto record = folder->second->find(wav_name);
  if (record == folder->second->end()) return false;
  const TimetableEntry& entry = record->second;
  if (entry.time_low != time_low || entry.time_high != time_high || entry.ratio != ratio) {
    return false;
  }
  CString ogg_name;
  if (!OggNameOf(wav_name, &ogg_name)) return false;
  // Only the file of exactly this name counts: it is the one the job then
  // stores. It is looked up by name, never by listing the folder, so that a
  // rerun over thousands of files costs one look-up per file; a `*` or `?`
  // in the name is taken as it is.
  return platform::IsPlainFile((output_folder + ogg_name).GetText());
}

void COggEncoder::Update(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                         uint32_t time_high, int32_t ratio) {
  try {
    std::unique_ptr<TimetableNames>& names = timetable_[output_folder];
    if (names == nullptr) names.reset(new TimetableNames);
    TimetableEntry& entry = (*names)[wav_name];
    entry.time_low = time_low;
    entry.time_high = time_high;
    entry.ratio = ratio;
    changed_.insert(output_folder);
    all_saved_ = false;
  } catch (const std::bad_alloc&) {
    // Unrecorded, the file is encoded again on the next run.
  }
}

void COggEncoder::LoadTimetable() {
  if (script_ == nullptr) return;
  for (int i = 0; i < script_->GetCount(); ++i) {
    const CCategoryEntry* entry = script_->GetEntry(i);
    if (entry == nullptr) continue;
    CString output_folder = OutputFolderOf(entry->source_folder);
    CString file = output_folder + kTimetableName;
    TimetableNames* names = nullptr;
    try {
      // A second row of the same folder starts its map afresh.
      std::unique_ptr<TimetableNames>& slot = timetable_[output_folder];
      slot.reset(new TimetableNames);
      names = slot.get();
    } catch (const std::bad_alloc&) {
      return;
    }
    CMemoryFile data;
    if (!data.Load(file.GetText())) continue;
    if (!timetable_file::Parse(data.GetData(), data.GetSize(), names)) return;
  }
}

bool COggEncoder::SaveTimetable() {
  const bool saved = SaveFolders(true);
  all_saved_ = true;
  return saved;
}

bool COggEncoder::SaveTimetableWhenDue() {
  if (changed_.empty()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (saved_once_ && now - last_save_ < kSaveInterval) return true;
  return SaveFolders(false);
}

bool COggEncoder::SaveFolders(bool all) {
  bool saved = true;
  for (const auto& folder : timetable_) {
    if (folder.second == nullptr) continue;
    const bool changed = changed_.count(folder.first) != 0;
    if (!all && !changed) continue;
    // A timetable that did not change and cannot be written again loses
    // nothing: the file on disk holds the same records.
    if (!SaveFolder(folder.first, *folder.second) && changed) {
      ErrorBox("[%s%s]セーブに失敗しました。この実行で圧縮したファイルは次回また圧縮されます",
               folder.first.GetText(), kTimetableName);
      saved = false;
    }
  }
  // A failure has been told once; it is not told again at the end.
  changed_.clear();
  last_save_ = std::chrono::steady_clock::now();
  saved_once_ = true;
  return saved;
}

bool COggEncoder::SaveFolder(const CString& folder, const TimetableNames& names) {
  // A row without an "ogg" folder has no timetable to keep.
  if (!platform::IsFolder(folder.GetText())) return true;
  const int32_t size = timetable_file::SizeOf(names);
  CMemoryFile data;
  if (size <= 0 || !data.Alloc(size)) return false;
  timetable_file::Write(names, data.GetData());
  return platform::ReplaceFileContents((folder + kTimetableName).GetText(), data.GetData(),
                                       static_cast<uint32_t>(size)) ==
         platform::ReplaceResult::kReplaced;
}

bool COggEncoder::SaveInPlace(CMemoryFile& file, const CString& folder, const CString& name) {
  CString path = folder + name;
  const platform::ReplaceResult result = platform::ReplaceFileContents(
      path.GetText(), file.GetData(), static_cast<uint32_t>(file.GetSize()));
  // A folder that cannot take the file is no message; a write that failed
  // halfway is.
  if (result == platform::ReplaceResult::kWriteFailed) {
    ErrorBox("CMemoryFile::Save(%s) ファイルのセーブに失敗しました", path.GetText());
  }
  return result == platform::ReplaceResult::kReplaced;
}
