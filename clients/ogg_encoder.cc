#include "clients/ogg_encoder.h"

#include <vector>

#include "base/error_report.h"
#include "clients/component_library.h"
#include "ogg_encoder_identity_interface.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace {

const char kOutputFolderName[] = "ogg";

EncodeOutcome Outcome(EncodeOutcome::Result result, int32_t wanted = 0) {
  EncodeOutcome outcome;
  outcome.result = result;
  outcome.wanted = wanted;
  return outcome;
}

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
      output_folders.push_back(OutputFolderOf(entry->source_folder));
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

EncodeOutcome COggEncoder::LoadSource(CFileReader* source, CMemory* image) {
  using Result = EncodeOutcome::Result;
  if (source == nullptr) return Outcome(Result::kFailed);
  switch (source->ReadWhole(image)) {
    case CFileReader::WholeResult::kRead:
      return Outcome(Result::kEncoded);
    case CFileReader::WholeResult::kEmpty:
      return Outcome(Result::kFailed);
    case CFileReader::WholeResult::kTooLarge:
      return Outcome(Result::kSourceTooLarge);
    case CFileReader::WholeResult::kNoMemory:
      return Outcome(Result::kNoMemoryForSource, static_cast<int32_t>(source->GetSize()));
    case CFileReader::WholeResult::kFailed:
      break;
  }
  return Outcome(Result::kLoadFailed);
}

bool COggEncoder::CResultBuffer::Alloc(int32_t size) {
  refused_ = 0;
  if (TryAlloc(size)) return true;
  if (size > 0) refused_ = size;
  return false;
}

EncodeOutcome COggEncoder::EncodeToPartial(IOggEncoder* encoder, const CMemory& image,
                                           int32_t ratio, const CString& ogg_path,
                                           std::string* partial) {
  partial->clear();
  CResultBuffer output;
  const EncodeOutcome encoded = EncodeToMemory(encoder, image, ratio, &output);
  if (encoded.result != EncodeOutcome::Result::kEncoded) return encoded;
  return WritePartial(output.GetData(), static_cast<uint32_t>(output.GetSize()), ogg_path, partial);
}

EncodeOutcome COggEncoder::EncodeToMemory(IOggEncoder* encoder, const CMemory& image, int32_t ratio,
                                          CResultBuffer* output) {
  using Result = EncodeOutcome::Result;
  if (encoder == nullptr || image.GetSize() <= 0) return Outcome(Result::kFailed);
  if (!encoder->Encode(image.GetData(), image.GetSize(), QualityOf(ratio), output)) {
    if (output->refused() > 0) return Outcome(Result::kNoMemoryForResult, output->refused());
    return Outcome(Result::kFailed);
  }
  return Outcome(Result::kEncoded);
}

EncodeOutcome COggEncoder::WritePartial(const void* data, uint32_t size, const CString& ogg_path,
                                        std::string* partial) {
  using Result = EncodeOutcome::Result;
  partial->clear();
  platform::ReplaceResult written =
      platform::WriteReplacement(ogg_path.GetText(), data, size, partial);
  // Complete, the file takes SOURCE_DATE_EPOCH's time when that is set and
  // earlier, before the link reads its time or it is put in place.
  if (written == platform::ReplaceResult::kReplaced &&
      !platform::ClampPathWriteTime(partial->c_str())) {
    platform::AbandonReplacement(*partial);
    written = platform::ReplaceResult::kWriteFailed;
  }
  if (written != platform::ReplaceResult::kReplaced) {
    partial->clear();
    return Outcome(written == platform::ReplaceResult::kWriteFailed ? Result::kWriteFailed
                                                                     : Result::kFailed);
  }
  return Outcome(Result::kEncoded);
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

void COggEncoder::DescribeFailure(const EncodeOutcome& outcome, const CString& source_path,
                                  const CString& ogg_path, int32_t* memory_wanted,
                                  CString* message) {
  using Result = EncodeOutcome::Result;
  *memory_wanted = 0;
  *message = "";
  // The texts are those of CMemoryFile's loading and saving of a file.
  switch (outcome.result) {
    case Result::kEncoded:
    case Result::kFailed:
      break;
    case Result::kSourceTooLarge:
      message->Format("CMemoryFile::Load(%s) ファイルサイズが2Gを超えています",
                      source_path.GetText());
      break;
    case Result::kNoMemoryForSource:
      *memory_wanted = outcome.wanted;
      [[fallthrough]];  // then the message of the failed load
    case Result::kLoadFailed:
      message->Format("CMemoryFile::Load(%s) ファイルのロードに失敗しました", source_path.GetText());
      break;
    case Result::kNoMemoryForResult:
      *memory_wanted = outcome.wanted;
      break;
    case Result::kWriteFailed:
      message->Format("CMemoryFile::Save(%s) ファイルのセーブに失敗しました", ogg_path.GetText());
      break;
  }
}

bool COggEncoder::Commit(const CString& output_folder, const CString& wav_name,
                         uint64_t write_time, int32_t ratio, const std::string& partial) {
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
  timetable_.Update(output_folder, wav_name, write_time, ratio);
  return true;
}

void COggEncoder::Discard(const std::string& partial) { platform::AbandonReplacement(partial); }

bool COggEncoder::IsCurrent(const CString& output_folder, const CString& wav_name,
                            uint64_t write_time, int32_t ratio, platform::FileFacts* ogg_facts,
                            bool* examined) {
  if (examined != nullptr) *examined = false;
  if (ignore_timetable_) return false;
  if (!timetable_.Holds(output_folder, wav_name, write_time, ratio)) return false;
  CString ogg_name;
  if (!OggNameOf(wav_name, &ogg_name)) return false;
  // Only the file of exactly this name counts: it is the one the job then
  // stores. It is looked up by name, never by listing the folder, so that a
  // rerun over thousands of files costs one look-up per file; a `*` or `?`
  // in the name is taken as it is.
  const CString ogg_path = output_folder + ogg_name;
  // A plain file under the name itself gives its size and time with the
  // look-up; a link to one counts as well, its facts left to its reader.
  platform::FileFacts facts;
  if (platform::GetOwnPlainFileFacts(ogg_path.GetText(), &facts)) {
    if (ogg_facts != nullptr) *ogg_facts = facts;
    if (examined != nullptr) *examined = true;
    return true;
  }
  return platform::IsPlainFile(ogg_path.GetText());
}
