#include "app/category_job.h"

#include <climits>

#include "audio/source_rules.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "ui/message_pump.h"

namespace {

constexpr int kBlue[3] = {32, 32, 224};
constexpr int kGrey[3] = {32, 32, 32};
constexpr int kRed[3] = {255, 0, 0};

}  // namespace

CCategoryJob::CCategoryJob(CArchiveLinker& linker, COggEncoder& encoder, CTableWriter& table,
                           const CCategoryEntry& entry, COutputWindow& window, LinkKind kind)
    : linker_(linker),
      encoder_(encoder),
      table_(table),
      entry_(entry),
      window_(window),
      kind_(kind) {
  tally_.source_folder = entry.source_folder;
  tally_.ogg = entry.ogg;
  tally_.drive_index = entry.drive_index;
}

StepResult CCategoryJob::Run() {
  const CString& source = entry_.source_folder;
  CString line;
  line.Format("*** %s実行開始 ***", source.GetText());
  window_.Print(line.GetText(), kBlue[0], kBlue[1], kBlue[2]);

  CFileList list;
  list.List(source, "*.wav");
  // A name that could not be taken has been reported; the row is not
  // linked with a file missing from it.
  if (!list.IsComplete()) return StepResult::kFailed;
  if (list.GetCount() == 0) {
    line.Format("[%s]にwavファイルがありません", source.GetText());
    window_.Print(line.GetText(), kRed[0], kRed[1], kRed[2]);
    return StepResult::kFailed;
  }
  const CString output_folder = COggEncoder::OutputFolderOf(source);
  if (entry_.ogg) COggEncoder::MakeOutputFolder(source);

  for (int i = 0; i < list.GetCount(); ++i) {
    CString name = list.GetName(i);
    CString path = source + name;
    if (!PumpMessages()) return StepResult::kClosed;
    line.Format("sonBinder: %s %d/%d %s", source.GetText(), i + 1, list.GetCount(), name.GetText());
    window_.SetStatus(line.GetText());

    std::unique_ptr<CWaveFile> wave = CWaveFile::Read(path);
    if (!wave) return StepResult::kFailed;
    if (!CheckSource(*wave, path)) return StepResult::kFailed;
    ++tally_.checked;

    if (entry_.ogg) {
      const int encoded_before = encoder_.GetEncodedCount();
      if (!encoder_.Encode(source, output_folder, name, entry_.ratio)) {
        ErrorBox("[%s]ogg圧縮に失敗しました", path.GetText());
        return StepResult::kFailed;
      }
      ++(encoder_.GetEncodedCount() > encoded_before ? tally_.encoded : tally_.current);
      // A run that is killed loses at most the records of its last second.
      if (!encoder_.SaveTimetableWhenDue()) return StepResult::kFailed;
      // x.wav becomes x.ogg; from here on the Ogg file is the one stored
      // (Encode has answered false for a name without the three bytes).
      COggEncoder::OggNameOf(name, &name);
      path = output_folder + name;
    }

    int32_t number = GetLinkNumber(name);
    if (number == -1) {
      ErrorBox("[%s]番号の取得に失敗しました", path.GetText());
      return StepResult::kFailed;
    }
    // The sum is taken in 64 bits; one outside 32 bits is a number that no
    // registration accepts, never a wrapped-around valid one. A name whose
    // digits do not fit 32 bits (INT32_MAX here) is refused as it is: no
    // offset may bring it back into range.
    int64_t sum = static_cast<int64_t>(number) + entry_.link_offset;
    if (number == INT32_MAX || sum > INT32_MAX || sum < INT32_MIN) sum = -1;
    number = static_cast<int32_t>(sum);
    if (!linker_.Register(path, number, entry_.drive_index)) {
      ErrorBox("[%s]リンカの登録に失敗しました。番号が２重登録されている可能性があります",
               path.GetText());
      return StepResult::kFailed;
    }
    ++tally_.stored;

    if (kind_ == kLinkKindB) {
      table_.AddLoopRow(number, wave->loop_start, wave->loop_end, wave->loop_play_count);
      line.Format("%02d:[%s(%05d)] (%08d-%08d:%04d)", entry_.drive_index, name.GetText(), number,
                  wave->loop_start, wave->loop_end, wave->loop_play_count);
    } else {
      table_.AddCategoryRow(number, entry_.category);
      line.Format("%02d:[%s(%05d)] category(%02d) ", entry_.drive_index, name.GetText(), number,
                  entry_.category);
    }
    window_.Print(line.GetText(), kGrey[0], kGrey[1], kGrey[2]);
  }
  return StepResult::kDone;
}

bool CCategoryJob::CheckSource(const CWaveFile& wave, const CString& path) {
  const char* broken = BrokenSourceRule(wave, kind_ == kLinkKindB);
  if (broken == nullptr) return true;
  CString line;
  line.Format("[%s]%s", path.GetText(), broken);
  window_.Print(line.GetText(), kRed[0], kRed[1], kRed[2]);
  return false;
}

int32_t CCategoryJob::GetLinkNumber(const CString& name) {
  CString text(name);
  const int length = text.GetLength();
  int i = 0;
  while (i < length) {
    if (text.IsLeadByte(i)) {
      i += 2;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      int64_t value = 0;
      for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return INT32_MAX;
      }
      return static_cast<int32_t>(value);
    }
    ++i;
  }
  return -1;
}
