#include "clients/ogg_encoder.h"

#include <string>
#include <vector>

#include "base/error_report.h"
#include "clients/component_library.h"
#include "ogg_encoder_identity_interface.h"
#include "platform/file_system.h"
#include "script/link_script.h"
#include "script/ogg_name.h"

COggEncoder::COggEncoder() = default;

COggEncoder::~COggEncoder() {
  // The timetables are written only once the component is gone: the store,
  // destroyed after this body, writes what is unsaved.
  encoder_.Reset();
}

bool COggEncoder::Init(const CLinkScript& script) {
  if (!encoder_.Load("Tunepress.dll", kOggEncoderId)) {
    return ErrorBox("Tunepress.dllが見つかりません");
  }
  std::vector<CString> output_folders;
  for (int i = 0; i < script.GetCount(); ++i) {
    const CCategoryEntry* entry = script.GetEntry(i);
    if (entry == nullptr) continue;
    try {
      output_folders.push_back(OggFolderOf(entry->source_folder));
    } catch (const std::bad_alloc&) {
      break;  // later rows start with empty timetables
    }
  }
  timetable_.Load(output_folders);
  return true;
}

IOggEncoder* COggEncoder::CreateEncoderObject() {
  return encoder_.CreateAnother("Tunepress.dll", kOggEncoderId);
}

IOggStreamEncoder* COggEncoder::CreateStreamEncoderObject() {
  return static_cast<IOggStreamEncoder*>(
      encoder_.CreateOther("Tunepress.dll", kOggStreamEncoderId));
}

bool COggEncoder::GetEncoderIdentity(std::string* identity) {
  auto* object = static_cast<IOggEncoderIdentity*>(
      encoder_.CreateOther("Tunepress.dll", kOggEncoderIdentityId));
  if (object == nullptr) return false;
  const int32_t length = object->GetIdentity(nullptr, 0);
  bool told = false;
  if (length > 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    told = object->GetIdentity(&text[0], length + 1) == length;
    text.resize(static_cast<size_t>(length));
    if (told) *identity = text;
  }
  object->Release();
  return told;
}

platform::Durability COggEncoder::DurabilityFor(const CString& output_folder,
                                                const CString& wav_name, uint64_t write_time,
                                                int32_t ratio) const {
  return timetable_.MayBeOnDisk(output_folder, wav_name, write_time, ratio)
             ? platform::Durability::kSynced
             : platform::Durability::kLeftToCaller;
}

bool COggEncoder::Commit(const CString& output_folder, const CString& wav_name, uint64_t write_time,
                         int32_t ratio, const std::string& partial,
                         platform::Durability durability) {
  CString ogg_name;
  if (!OggNameOf(wav_name, &ogg_name)) {
    Discard(partial);
    return false;
  }
  bool awaits_sync = durability == platform::Durability::kLeftToCaller;
  if (awaits_sync && timetable_.MayBeOnDisk(output_folder, wav_name, write_time, ratio)) {
    if (!platform::SyncFileAt(partial.c_str())) {
      Discard(partial);
      return false;
    }
    awaits_sync = false;
  }
  const CString path = output_folder + ogg_name;
  if (platform::FinishReplacement(partial, path.GetText()) != platform::ReplaceResult::kReplaced) {
    return false;
  }
  // Recorded only now that the complete Ogg file is in place; written into
  // the timetable only once it is on the disk.
  timetable_.Update(output_folder, wav_name, write_time, ratio);
  if (awaits_sync) timetable_.AwaitSync(output_folder, path.GetText());
  return true;
}

void COggEncoder::Discard(const std::string& partial) { platform::AbandonReplacement(partial); }

bool COggEncoder::IsCurrent(const CString& output_folder, const CString& wav_name,
                            uint64_t write_time, int32_t ratio, platform::FileFacts* ogg_facts,
                            bool* examined, const platform::FolderLookup* output_lookup) {
  if (examined != nullptr) *examined = false;
  if (ignore_timetable_) return false;
  if (!timetable_.Holds(output_folder, wav_name, write_time, ratio)) return false;
  // Made without a CString of its own: a short name stays in the string
  // itself.
  std::string ogg_name;
  if (!OggNameInto(wav_name.GetText(), wav_name.GetLength(), &ogg_name)) return false;
  // Only the file of exactly this name counts: it is the one the job then
  // stores. It is looked up by name, never by listing the folder, so that a
  // rerun over thousands of files costs one look-up per file; a `*` or `?`
  // in the name is taken as it is.
  // A plain file under the name itself gives its size and time with the
  // look-up; a link to one counts as well, its facts left to its reader.
  platform::FileFacts facts;
  const bool own_plain =
      output_lookup != nullptr
          ? output_lookup->LookOwnPlain(ogg_name.c_str(), &facts.size, &facts.write_time)
          : platform::GetOwnPlainFileFacts((output_folder + ogg_name.c_str()).GetText(), &facts);
  if (own_plain) {
    if (ogg_facts != nullptr) *ogg_facts = facts;
    if (examined != nullptr) *examined = true;
    return true;
  }
  return platform::IsPlainFile((output_folder + ogg_name.c_str()).GetText());
}

void COggEncoder::MakeOutputFolder(const CString& source_folder) {
  platform::MakeFolder((source_folder + kOggFolderName).GetText());
}
