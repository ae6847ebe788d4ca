#include "clients/ogg_encoder.h"

#include <new>

#include "base/error_report.h"
#include "base/file_handle.h"
#include "base/memory_file.h"
#include "clients/component_library.h"
#include "component_export.h"
#include "platform/file_system.h"

namespace {

const char kTimetableName[] = "timetable.dat";
// Files are written under their name plus this and renamed when complete,
// so that a failed write never leaves a cut-short file under the real name.
const char kPartialSuffix[] = ".tmp";

}  // namespace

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

CString COggEncoder::PartialPathOf(const CString& path) { return path + kPartialSuffix; }

COggEncoder::COggEncoder() = default;

COggEncoder::~COggEncoder() {
  // The object's code lives in the library: release it before unloading,
  // and write the timetables only once the component is gone.
  if (encoder_ != nullptr) encoder_->Release();
  encoder_ = nullptr;
  if (library_ != nullptr) platform::CloseComponentLibrary(library_);
  library_ = nullptr;
  SaveTimetable();
}

bool COggEncoder::Init(const CLinkScript& script) {
  if (encoder_ == nullptr) {
    encoder_ = static_cast<IOggEncoder*>(
        CreateComponentInterface("Tunepress.dll", kOggEncoderId, &library_));
  }
  if (encoder_ == nullptr) return ErrorBox("Tunepress.dllが見つかりません");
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
  if (encoder_ == nullptr || !OggNameOf(wav_name, &ogg_name)) return false;
  CMemoryFile input;
  if (!input.Load(path.GetText())) return false;
  CString failure;
  if (!EncodeToPartial(encoder_, input, ratio, output_folder + ogg_name, &failure)) {
    if (failure.GetLength() > 0) ErrorBox("%s", failure.GetText());
    return false;
  }
  return Commit(output_folder, wav_name, time_low, time_high, ratio);
}

IOggEncoder* COggEncoder::CreateEncoderObject() {
  if (library_ == nullptr || encoder_ == nullptr) return nullptr;
  return static_cast<IOggEncoder*>(
      CreateComponentInterface("Tunepress.dll", kOggEncoderId, &library_));
}

bool COggEncoder::EncodeToPartial(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                                  const CString& ogg_path, CString* failure) {
  *failure = "";
  if (encoder == nullptr || image.GetSize() <= 0) return false;
  CMemoryFile output;
  if (!encoder->Encode(image.GetData(), image.GetSize(), QualityOf(ratio), &output)) return false;
  const CString partial = PartialPathOf(ogg_path);
  if (!output.Save(partial.GetText(), failure)) {
    platform::RemoveFile(partial.GetText());
    return false;
  }
  return true;
}

bool COggEncoder::Commit(const CString& output_folder, const CString& wav_name, uint32_t time_low,
                         uint32_t time_high, int32_t ratio) {
  CString ogg_name;
  if (!OggNameOf(wav_name, &ogg_name)) return false;
  const CString path = output_folder + ogg_name;
  const CString partial = PartialPathOf(path);
  if (!platform::RenameFile(partial.GetText(), path.GetText())) {
    platform::RemoveFile(partial.GetText());
    return false;
  }
  // Recorded only now that the complete Ogg file is in place.
  Update(output_folder, wav_name, time_low, time_high, ratio);
  return true;
}

void COggEncoder::Discard(const CString& ogg_path) {
  platform::RemoveFile(PartialPathOf(ogg_path).GetText());
}

bool COggEncoder::IsCurrent(const CString& output_folder, const CString& wav_name,
                            uint32_t time_low, uint32_t time_high, int32_t ratio) {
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
  } catch (const std::bad_alloc&) {
    // Unrecorded, the file is encoded again on the next run.
  }
}

void COggEncoder::LoadTimetable() {
  if (script_ == nullptr) return;
  for (int i = 0; i < script_->GetCount(); ++i) {
    const CCategoryEntry* entry = script_->GetEntry(i);
    if (entry == nullptr) continue;
    CString output_folder = entry->source_folder + "ogg\\";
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

void COggEncoder::SaveTimetable() {
  for (const auto& folder : timetable_) {
    if (folder.second == nullptr) continue;
    int32_t size = timetable_file::SizeOf(*folder.second);
    CMemoryFile data;
    if (size <= 0 || !data.Alloc(size)) return;
    timetable_file::Write(*folder.second, data.GetData());
    // A folder that does not exist gets nothing; the next folder goes on.
    SaveInPlace(data, folder.first, kTimetableName);
  }
}

bool COggEncoder::SaveInPlace(CMemoryFile& file, const CString& folder, const CString& name) {
  CString path = folder + name;
  CString partial = path + kPartialSuffix;
  if (!file.Save(partial.GetText())) {
    platform::RemoveFile(partial.GetText());
    return false;
  }
  if (!platform::RenameFile(partial.GetText(), path.GetText())) {
    platform::RemoveFile(partial.GetText());
    return false;
  }
  return true;
}
