#include "clients/archive_linker.h"

#include <cstring>
#include <new>

#include "base/error_report.h"
#include "clients/component_library.h"
#include "clients/replacement_message.h"
#include "script/link_name.h"
#include "script/link_number.h"
#include "ui/message_pump.h"

namespace {

// Between two looks at the window and the progress the program waits this
// long for the worker's end, so that waiting costs no processor time while
// the title still follows the link. The wait ends as soon as the worker
// does: a short link (an unchanged rerun) is not kept waiting.
constexpr int kPumpMilliseconds = 5;

}  // namespace

CString VolumeTooLargeText(const char* volume, uint64_t size, bool at_least) {
  CString text;
  text.Format(
      "[%s]の大きさが上限を超えます(%llu%s、上限%lluバイト)。"
      "一部の行を別のドライブ文字に分けてください",
      volume, static_cast<unsigned long long>(size), at_least ? "バイト以上" : "バイト",
      static_cast<unsigned long long>(kArchiveVolumeBytes));
  return text;
}

CArchiveLinker::CArchiveLinker() = default;

CArchiveLinker::~CArchiveLinker() { Unload(); }

void CArchiveLinker::Unload() {
  in_range_links_.clear();
  highest_in_range_ = 0;
  other_links_.clear();
  linker_.Reset();
}

bool CArchiveLinker::Init(const CString& link_name, COutputWindow* window) {
  Unload();  // a second Init starts afresh
  window_ = window;
  if (!linker_.Load("Packwright.dll", kArchiveLinkerAwaitId)) {
    return ErrorBox("Packwright.dllが使用できません");
  }

  CString base_name;
  if (!LinkBaseNameOf(link_name, &base_name)) {
    return ErrorBox("[%s]ファイル名が異常です", link_name.GetText());
  }
  linker_->SetBaseName(base_name.GetText());
  return true;
}

bool CArchiveLinker::Register(const CString& path, int32_t link, int32_t drive_index,
                              const platform::FileFacts* examined) {
  if (linker_.get() == nullptr) return false;
  const bool in_range = link >= 1 && link <= kArchiveHighestLink;
  const size_t index = static_cast<size_t>(link);
  if (in_range ? index < in_range_links_.size() && in_range_links_[index]
               : other_links_.count(link) != 0) {
    return false;
  }
  // Packwright refuses the volume 0 of a drive outside a to z.
  const int32_t volume = VolumeOfDrive(drive_index);
  try {
    if (!in_range) {
      other_links_.insert(link);
    } else if (in_range_links_.empty()) {
      in_range_links_.resize(static_cast<size_t>(kArchiveHighestLink) + 1);
    }
  } catch (const std::bad_alloc&) {
    return ErrorBox("メモリが足りません(CArchiveLinker::Register())");
  }
  const int32_t highest_before = highest_in_range_;
  if (in_range) {
    in_range_links_[index] = true;
    if (link > highest_in_range_) highest_in_range_ = link;
  }
  const bool registered = examined != nullptr
                              ? linker_->RegisterExamined(volume, link, path.GetText(),
                                                          examined->size, examined->write_time)
                              : linker_->Register(volume, link, path.GetText());
  if (!registered) {
    if (in_range) {
      in_range_links_[index] = false;
      highest_in_range_ = highest_before;
    } else {
      other_links_.erase(link);
    }
    return false;
  }
  return true;
}

int32_t CArchiveLinker::GetLinkCount() const {
  // The highest number registered.
  if (other_links_.empty()) return highest_in_range_;
  const int32_t other = *other_links_.rbegin();
  return highest_in_range_ > 0 && highest_in_range_ > other ? highest_in_range_ : other;
}

void CArchiveLinker::ShowProgress(CString* shown) {
  CString file;
  CString volume;
  linker_->GetCurrentFile(&file);
  linker_->GetCurrentVolume(&volume);
  const int32_t progress = linker_->GetProgress();
  CString line;
  line.Format("sonBinder[%d:%s:%s]", progress, file.GetText(), volume.GetText());
  if (line == *shown) return;
  *shown = line;
  if (window_ == nullptr) return;
  window_->SetTitle(line.GetText());
  window_->SetProgress(progress, file.GetText(), volume.GetText());
}

bool CArchiveLinker::AddCompanionFile(const CString& temporary, const CString& final_path) {
  return linker_.get() != nullptr &&
         linker_->AddCompanionFile(temporary.GetText(), final_path.GetText());
}

bool CArchiveLinker::SetJournal(const CString& path) {
  journal_ = path;
  return linker_.get() != nullptr && linker_->SetJournal(path.GetText());
}

bool CArchiveLinker::SetRewriteAll(bool rewrite_all) {
  return linker_.get() != nullptr && linker_->SetRewriteAll(rewrite_all);
}

int32_t CArchiveLinker::GetVolumeState(int32_t drive_index) const {
  if (linker_.get() == nullptr) return kVolumeNotLinked;
  return linker_->GetVolumeState(drive_index + 1);
}

void CArchiveLinker::StopLink() {
  if (linker_.get() != nullptr) linker_->Cancel();
}

StepResult CArchiveLinker::Link() {
  if (linker_.get() == nullptr || !linker_->Start()) {
    ErrorBox("Packwright.dllがエラーを返しました");
    return StepResult::kFailed;
  }
  if (window_ != nullptr) PrintLine(*window_, "*** Link実行中 ***", LogKind::kStage);

  // Each pass handles the window's events first, so that a close that came
  // during the link is seen even when the worker ends at once.
  CString shown;
  int32_t error = kLinkOk;
  for (;;) {
    if (!PumpMessages()) {
      // Stop at the worker's next safe point and wait for it.
      linker_->Cancel();
      if (window_ != nullptr) window_->ClearProgress();
      linker_->IsFinished(&error);
      // A worker that had put every volume in place before it saw the
      // cancel has finished the link: the run goes on to its end.
      if (error == kLinkOk) return StepResult::kDone;
      ReportNotice("リンクを中断しました。以前のボリュームはそのままです");
      return StepResult::kClosed;
    }
    const bool finished = linker_->IsFinished(&error);
    // The title keeps the line of the finished link.
    ShowProgress(&shown);
    if (finished) break;
    linker_->AwaitFinished(kPumpMilliseconds);
  }
  if (window_ != nullptr) window_->ClearProgress();
  if (error == kLinkOk) return StepResult::kDone;
  ReportLinkError(error);
  return StepResult::kFailed;
}

void CArchiveLinker::ReportLinkError(int32_t error) {
  CString file;
  CString volume;
  linker_->GetCurrentFile(&file);
  linker_->GetCurrentVolume(&volume);
  // Where the link stopped: the volume and the source last named, if any.
  // The journal, named where a file of the set failed, is no volume.
  const bool journal = journal_.GetLength() > 0 && volume.GetLength() > 0 &&
                       std::strcmp(volume.GetText(), journal_.GetText()) == 0;
  CString where;
  if (journal) {
    where.Format("(ファイル[%s])", volume.GetText());
  } else if (volume.GetLength() > 0 && file.GetLength() > 0) {
    where.Format("(ボリューム[%s] ファイル[%s])", volume.GetText(), file.GetText());
  } else if (volume.GetLength() > 0) {
    where.Format("(ボリューム[%s])", volume.GetText());
  } else if (file.GetLength() > 0) {
    where.Format("(ファイル[%s])", file.GetText());
  }
  switch (error) {
    case kLinkFileError:
      ErrorBox("リンクに失敗しました。ファイルの読み書きができません%s", where.GetText());
      break;
    case kLinkSourceMissing:
      ErrorBox("[%s]ファイルが開けません。リンクを中止しました", file.GetText());
      break;
    case kLinkNoMemory:
      ErrorBox("リンクに失敗しました。メモリが足りないか、サイズが0のファイルがあります%s",
               where.GetText());
      break;
    case kLinkCancelled:
      ErrorBox("リンクが中断されました%s", where.GetText());
      break;
    case kLinkReplaceHeld:
      ReportNotReplaced(volume.GetText(), platform::FileFailure::kHeld,
                        NotReplacedConsequence::kEarlierSetKept);
      break;
    case kLinkReplaceDenied:
      ReportNotReplaced(volume.GetText(), platform::FileFailure::kDenied,
                        NotReplacedConsequence::kEarlierSetKept);
      break;
    case kLinkReplaceReadOnly:
      ReportNotReplaced(volume.GetText(), platform::FileFailure::kReadOnly,
                        NotReplacedConsequence::kEarlierSetKept);
      break;
    case kLinkVolumeTooLarge: {
      // The volume named is the first one beyond the bound.
      uint64_t size = 0;
      for (int32_t v = 1; v <= kArchiveVolumeCount && ArchiveVolumeFits(size); ++v) {
        size = linker_->GetVolumeSize(v);
      }
      ErrorBox("%s", VolumeTooLargeText(volume.GetText(), size, false).GetText());
      break;
    }
    default:
      ErrorBox("Packwright.dllがエラーを返しました(エラーコード%d)", static_cast<int>(error));
      break;
  }
}
