#include "app/app.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/audio_check.h"
#include "app/leftover_temporaries.h"
#include "app/project_check.h"
#include "app/report_json.h"
#include "app/shard_run.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "base/path_too_long.h"
#include "clients/replacement_message.h"
#include "platform/console.h"
#include "platform/end_request.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/power.h"
#include "platform/replacement_set.h"
#include "platform/text_encoding.h"
#include "platform/threads.h"
#include "script/link_name.h"
#include "script/link_number.h"
#include "script/project_label.h"
#include "script/ratio_conflicts.h"
#include "script/script_path.h"
#include "ui/message_pump.h"

namespace {

// The lock file of a project, in its script folder.
const char kLockName[] = "sonBinder.lock";
// The journal of the volumes and table being put in place, beside the lock:
// a run killed meanwhile leaves it, and the next run finishes the set.
const char kJournalName[] = "sonBinder.journal";
// How often a run that waits for another one tries the lock again.
constexpr int kLockRetryMilliseconds = 200;
// How long a run that waits for the cache's stores waits between looks at
// its events (an interrupt, a closed window).
constexpr int kStoreWaitMilliseconds = 100;
// Around the script's path, between the log of one run and that of the
// next in the same window.
const char kRunSeparator[] = "--------";

// The window whose log takes the problems of a check (CApp::CheckInLog).
COutputWindow* g_check_window = nullptr;

void PrintCheckProblem(const char* line) {
  if (g_check_window != nullptr) PrintLine(*g_check_window, line, LogKind::kProblem);
}

}  // namespace

CApp::CApp() = default;

CApp::~CApp() {
  // The encoder client writes the timetables as it goes, and may report on
  // the window: the window goes last.
  ReleaseClients();
  window_.reset();
}

bool CApp::CreateClients() {
  encoder_.reset(new (std::nothrow) COggEncoder);
  table_writer_.reset(new (std::nothrow) CTableWriter);
  linker_.reset(new (std::nothrow) CArchiveLinker);
  script_.reset(new (std::nothrow) CLinkScript);
  return encoder_ && table_writer_ && linker_ && script_;
}

void CApp::ReleaseClients() {
  jobs_.clear();  // the jobs hold references to everything below
  encoder_.reset();
  table_writer_.reset();
  linker_.reset();
  script_.reset();
}

bool CApp::Init(const CString& command_line) {
  started_ = std::chrono::steady_clock::now();
  const bool clients = CreateClients();
  window_.reset(new (std::nothrow) COutputWindow);
  if (!clients || !window_) return false;
  if (!window_->Create(kExitClosed)) return ErrorBox("Windowの生成に失敗しました。");
  SetForcedEndNotice("実行を中断しました");
  window_->SetQuiet(quiet_);
  return ParseCommandLine(command_line);
}

bool CApp::ParseCommandLine(const CString& command_line) {
  ScriptLocation location;
  if (SplitScriptPath(command_line, &location) != CommandLineResult::kOk) return false;
  script_file_name_ = location.file_name;
  // The project as the window names it (its folder, then the script), also
  // when the folder cannot be made the current one.
  const CString given = location.folder + location.file_name;
  std::string absolute;
  script_path_ =
      platform::MakeAbsolutePath(given.GetText(), &absolute) ? CString(absolute.c_str()) : given;
  project_label_ = ProjectLabelOf(script_path_);
  if (location.folder.GetLength() > 0 &&
      !platform::ChangeCurrentFolder(location.folder.GetText())) {
    const CString too_long = PathTooLongLine(location.folder.GetText());
    ErrorBox("カレントディレクトリの移動に失敗しました%s", too_long.GetText());
    // A path too long for the system is named with the reason already.
    if (too_long.GetLength() > 0) return false;
    // The message names no folder: the next line does, and why.
    const char* no_folder = NoFolderReason(location.folder);
    ProblemDetail("[%s]%s", location.folder.GetText(),
                  no_folder != nullptr ? no_folder : "に移動できません");
    return false;
  }
  return true;
}

void CApp::SetReporting(bool quiet, bool summary, bool verbose) {
  quiet_ = quiet;
  summary_ = summary;
  verbose_ = verbose;
  if (window_) window_->SetQuiet(quiet);
}

StepResult CApp::Check() {
  ListProblems(true);
  CProjectCheck check;
  report_ = RunReport();
  report_.script = script_file_name_;
  check.SetAudio(audio_, report_path_.empty() ? nullptr : &report_);
  check.SetThreads(encoding_threads_);
  bool passed = check.Run(script_file_name_);
  ListProblems(false);
  if (!report_path_.empty() && !WriteReportFile(report_path_.c_str(), FormatReportJson(report_))) {
    passed = false;
  }
  return passed ? StepResult::kDone : StepResult::kFailed;
}

void CApp::CheckInLog() {
  window_->BeginRun();
  PrintLine(*window_, "*** チェック開始 ***", LogKind::kStage);
  g_check_window = window_.get();
  const int before = GetProblemCount();
  ListProblems(true, PrintCheckProblem);
  CProjectCheck check;
  const bool passed = check.Run(script_file_name_);
  ListProblems(false);
  g_check_window = nullptr;
  CString count;
  if (passed) {
    count = "問題なし";
  } else {
    count.Format("問題%d件", GetProblemCount() - before);
  }
  CString line;
  PrintLine(*window_, line.Format("*** チェック終了: %s ***", count.GetText()).GetText(),
            LogKind::kStage);
  CString title;
  window_->EndRun(
      title.Format("sonBinder: %s チェック %s", project_label_.GetText(), count.GetText())
          .GetText(),
      passed ? StepResult::kDone : StepResult::kFailed);
}

StepResult CApp::Run() {
  StepResult steps = StepResult::kDone;
  StepResult result = RunOnce(&steps);
  // A window closed during the run ends it at once; otherwise the log stays
  // open until the user closes it, and runs again on request.
  if (steps == StepResult::kClosed) return result;
  std::string next;
  RunKind kind = RunKind::kRun;
  while (WaitUntilClosedOr([&] { return window_->TakeRunRequest(&next, &kind); })) {
    // The separator names the script that runs or is checked next: the same
    // one (F5, Shift+F5) or the one dropped on the window.
    CString separator;
    separator.Format("%s %s %s", kRunSeparator,
                     next.empty() ? script_path_.GetText() : next.c_str(), kRunSeparator);
    PrintLine(*window_, separator.GetText(), LogKind::kResult);
    // A check writes nothing: the result stays that of the last run.
    if (kind == RunKind::kCheck) {
      CheckInLog();
      continue;
    }
    // A dropped script makes its folder the current one, as at the start.
    if (!next.empty() && !ParseCommandLine(CString(next.c_str()))) {
      result = StepResult::kFailed;
      window_->EndRun(OutcomeTitle(result).GetText(), result);
      continue;
    }
    result = RunOnce(&steps);
    if (steps == StepResult::kClosed) break;
  }
  return result;
}

StepResult CApp::RunOnce(StepResult* steps) {
  window_->BeginRun();
  // The machine stays awake until the run has written everything.
  platform::KeepSystemAwake(true);
  struct AwakeUntilReturn {
    ~AwakeUntilReturn() { platform::KeepSystemAwake(false); }
  } awake;
  started_ = std::chrono::steady_clock::now();
  jobs_run_ = 0;
  all_rows_run_ = false;
  measurements_loaded_ = false;
  table_written_ = false;
  linked_ = false;
  interrupt_reported_ = false;
  leftovers_removed_ = 0;
  if (!encoder_ && !CreateClients()) {
    ReleaseClients();
    ErrorBox("メモリが足りません(CApp::Run())");
    *steps = StepResult::kFailed;
    window_->EndRun(OutcomeTitle(StepResult::kFailed).GetText(), StepResult::kFailed);
    return StepResult::kFailed;
  }
  platform::SetSessionEndAction([this] { SaveAsTheSessionEnds(); });
  *steps = shard_count_ > 0 ? RunShard() : RunSteps();
  platform::SetSessionEndAction(nullptr);
  // The linker tells of an interrupted link itself.
  if (*steps == StepResult::kClosed && !interrupt_reported_)
    window_->ShowNotice("実行を中断しました");
  // Whatever ended the run, what it encoded is recorded for the next one; a
  // timetable that cannot be written makes the run a failed one.
  StepResult result = *steps;
  // The stores the encoding threads queued are sent before the run ends;
  // an interrupted run drops them, so that it ends at once, also when the
  // interrupt comes while the run waits for them.
  if (cache_ && *steps != StepResult::kClosed) {
    while (!cache_->WaitForStores(kStoreWaitMilliseconds)) {
      if (!PumpMessages()) {
        *steps = StepResult::kClosed;
        result = StepResult::kClosed;
        window_->ShowNotice("実行を中断しました");
        break;
      }
    }
  }
  if (cache_ && *steps == StepResult::kClosed) cache_->Abandon();
  if (cache_) cache_->Finish();
  if (!encoder_->GetTimetable().SaveAll()) result = StepResult::kFailed;
  // What was measured is remembered whatever became of the run; a run that
  // did not reach every file keeps what it did not reach. Lost, it costs
  // the next run its measuring only.
  if (measurements_loaded_ && !measurements_.Save(all_rows_run_)) {
    window_->ShowNotice("[sonBinder.audio]セーブに失敗しました。次回また測定します");
  }
  // A shard has shown its own summary.
  if (shard_count_ == 0 && (summary_ || window_->ShowsSummaryInLog() || !report_path_.empty())) {
    const RunSummary summary = CollectSummary();
    if (summary_ || window_->ShowsSummaryInLog()) {
      window_->ShowSummary(FormatRunSummary(summary).c_str());
    }
    // The run's outputs stand whatever becomes of the report.
    if (!report_path_.empty() && !WriteReport(summary)) result = StepResult::kFailed;
  }
  // All is written: the project is free for the next run, also while the
  // window stays open with this run's log.
  ReleaseClients();
  lock_.Unlock();
  window_->EndRun(OutcomeTitle(result).GetText(), result);
  return result;
}

void CApp::SetAudio(bool audio, const std::string& report) {
  audio_ = audio;
  report_path_ = report;
  std::string absolute;
  if (!report.empty() && platform::MakeAbsolutePath(report.c_str(), &absolute)) {
    report_path_ = absolute;
  }
}

bool CApp::WriteReport(const RunSummary& summary) {
  report_.script = script_file_name_;
  report_.volumes.clear();
  for (const VolumeSize& volume : summary.volumes) {
    report_.volumes.push_back({volume.name, volume.bytes, !volume.current});
  }
  report_.has_table = summary.table_name.GetLength() > 0;
  report_.table_name = summary.table_name;
  report_.table_written = !summary.table_current;
  return WriteReportFile(report_path_.c_str(), FormatReportJson(report_));
}

void CApp::SaveAsTheSessionEnds() {
  if (linker_) linker_->StopLink();
  if (encoder_) encoder_->GetTimetable().SaveAll();
}

void CApp::SetCache(const std::string& location, bool read_only) {
  cache_location_ = location;
  cache_read_only_ = read_only;
  // A relative folder names one beside the caller, not the script's
  // folder, which Init makes the current one.
  std::string absolute;
  if (!location.empty() && !cache::IsHttpLocation(location) &&
      platform::MakeAbsolutePath(location.c_str(), &absolute)) {
    cache_location_ = absolute;
  }
}

void CApp::StartCache() {
  if (cache_location_.empty()) return;
  cache_.reset(new (std::nothrow) cache::CEncodeCache);
  if (!cache_) return;
  // Lines about the cache go to standard error, beside the log, never into
  // it; the window, whose standard error nobody sees, shows them as notices.
  // The cache calls this on the program's thread only.
  auto warn = [this](const std::string& line) {
    if (window_ && window_->ShowsSummaryInLog()) {
      window_->ShowNotice(line.substr(0, line.find_last_not_of('\n') + 1).c_str());
    } else {
      platform::WriteStderr(platform::Cp932ToUtf8ForDisplay(line));
    }
  };
  // Whatever the location is, nothing that reads as credentials is shown.
  const std::string shown = platform::RedactUrl(cache_location_);
  cache::KeyContext context;
  if (!encoder_->GetEncoderIdentity(&context.encoder_identity)) {
    cache_->Refuse(shown, "Tunepress does not tell its identity", warn);
    return;
  }
  const char* salt = std::getenv("SONBINDER_CACHE_SALT");
  if (salt != nullptr) context.salt = salt;
  context.serial_rule = cache::SerialRuleOf(std::getenv("SOURCE_DATE_EPOCH"));
  std::string why;
  std::string notice;
  std::unique_ptr<cache::CCacheStore> store = cache::OpenCacheStore(cache_location_, &why, &notice);
  if (!store) {
    cache_->Refuse(shown, why, warn);
    return;
  }
  if (!notice.empty()) warn(notice);
  // A rebuild encodes every file again: it takes nothing from the cache,
  // and what it encodes replaces the entries.
  cache_->SetStoreOnly(rebuild_);
  cache_->Start(std::move(store), cache_read_only_, context, warn);
}

CString CApp::OutcomeTitle(StepResult result) const {
  const char* outcome = "完了";
  if (result == StepResult::kFailed) outcome = "失敗";
  if (result == StepResult::kClosed) outcome = "中断";
  CString title;
  title.Format("sonBinder: %s %s", project_label_.GetText(), outcome);
  return title;
}

StepResult CApp::LockProject() {
  platform::ProjectLock::Result result = lock_.TryLock(kLockName);
  if (result == platform::ProjectLock::Result::kBusy) {
    window_->ShowNotice("別のsonBinderがこのフォルダで実行中です。終了を待っています");
    while ((result = lock_.TryLock(kLockName)) == platform::ProjectLock::Result::kBusy) {
      if (!PumpMessages()) return StepResult::kClosed;
      platform::SleepMilliseconds(kLockRetryMilliseconds);
    }
  }
  if (result != platform::ProjectLock::Result::kLocked) {
    ErrorBox("[%s]ロックファイルを作成できません%s", kLockName,
             PathTooLongLine(kLockName).GetText());
    return StepResult::kFailed;
  }
  return StepResult::kDone;
}

StepResult CApp::RunSteps() {
  CString status;
  window_->SetStatus(status.Format("sonBinder: %s", script_file_name_.GetText()).GetText());
  if (!script_->Load(script_file_name_)) return StepResult::kFailed;
  // Rows that would encode over each other's Ogg files end the run before
  // anything is written.
  const std::vector<CString> conflicts = FindOggRatioConflicts(*script_, script_->GetCount());
  if (!conflicts.empty()) {
    ErrorBox("%s", conflicts.front().GetText());
    return StepResult::kFailed;
  }
  // The audio limits are refused before anything is read or written.
  report_ = RunReport();
  if (audio_ && !LoadAudioSettings(*script_, script_->GetCount(), &audio_settings_)) {
    return StepResult::kFailed;
  }
  // Everything the run reads and writes from here on is its own alone.
  const StepResult locked = LockProject();
  if (locked != StepResult::kDone) return locked;
  if (!FinishInterruptedLink()) return StepResult::kFailed;
  // What killed runs left is removed once the journal no longer needs it.
  leftovers_removed_ =
      RemoveLeftoverTemporaries(LeftoverFoldersOf(*script_, kJournalName), kJournalName);
  if (!encoder_->Init(*script_)) return StepResult::kFailed;
  encoder_->SetIgnoreTimetable(rebuild_);
  if (audio_) {
    // Read under the lock: it is the project's, like the timetables.
    measurements_.Load();
    measurements_.SetIgnoreRemembered(rebuild_);
    measurements_loaded_ = true;
  }
  StartCache();
  const CString link_name = script_->GetLinkName();
  if (!linker_->Init(link_name, window_.get())) return StepResult::kFailed;
  const LinkKind kind = script_->GetLinkKind();
  if (!table_writer_->Init(kind == kLinkKindB, link_name)) return StepResult::kFailed;
  table_writer_->SetRewrite(rebuild_);
  linker_->SetRewriteAll(rebuild_);

  for (int i = 0; i < script_->GetCount(); ++i) {
    if (!PumpMessages()) return StepResult::kClosed;
    std::unique_ptr<CCategoryJob> job(
        new (std::nothrow) CCategoryJob(*linker_, *encoder_, *table_writer_, *script_->GetEntry(i),
                                        *window_, kind, encoding_threads_));
    if (!job) {
      ErrorBox("メモリが足りません(CApp::Run())");
      return StepResult::kFailed;
    }
    if (cache_ && cache_->IsUsed()) job->SetCache(cache_.get(), i);
    jobs_.push_back(std::move(job));
  }
  if (audio_ || !report_path_.empty()) {
    // Every row's record stands before any job writes into one.
    for (int i = 0; i < script_->GetCount(); ++i) {
      ReportRow row;
      row.folder = script_->GetEntry(i)->source_folder;
      row.ogg = script_->GetEntry(i)->ogg;
      report_.rows.push_back(row);
    }
    for (int i = 0; i < script_->GetCount(); ++i) {
      jobs_[static_cast<size_t>(i)]->SetAudio(
          audio_ ? &audio_settings_.LimitsOf(script_->GetEntry(i)->source_folder.GetText())
                 : nullptr,
          &measurements_, &report_.rows[static_cast<size_t>(i)]);
    }
  }
  for (const std::unique_ptr<CCategoryJob>& job : jobs_) {
    if (!PumpMessages()) return StepResult::kClosed;
    ++jobs_run_;
    const StepResult result = job->Run();
    if (result != StepResult::kDone) return result;  // a closed window ends the run at once
  }
  all_rows_run_ = true;

  window_->SetStatus("sonBinder: table");
  const int32_t highest_link = linker_->GetLinkCount();
  if (!table_writer_->WriteAndCompile(highest_link)) return StepResult::kFailed;
  // A script without rows registers nothing: there are no volumes to write,
  // which is not a failure of the linker.
  if (highest_link > 0) {
    // The table takes its name with the volumes, all or nothing.
    CString table_temporary;
    CString table_name;
    if (table_writer_->TakeWaiting(&table_temporary, &table_name) &&
        !linker_->AddCompanionFile(table_temporary, table_name)) {
      platform::RemoveFile(table_temporary.GetText());
      ErrorBox("メモリが足りません(CApp::Run())");
      return StepResult::kFailed;
    }
    linker_->SetJournal(kJournalName);
    const StepResult linked = linker_->Link();
    interrupt_reported_ = linked == StepResult::kClosed;
    // A link that did not finish has left the earlier volumes in place; the
    // new table goes with the new volumes only, so it is not put in place.
    if (linked != StepResult::kDone) return linked;
    linked_ = true;
  } else if (!table_writer_->PutInPlace()) {
    return StepResult::kFailed;
  }
  table_written_ = true;
  PrintLine(*window_, "*** リンク終了 ***", LogKind::kStage);
  return StepResult::kDone;
}

StepResult CApp::RunShard() {
  CShardRun shard(*window_, shard_index_, shard_count_, encoding_threads_, quiet_);
  if (!shard.Check(script_file_name_)) return StepResult::kFailed;
  // The script is not loaded here: the encoder reads no row's timetable,
  // and so none is written.
  if (!encoder_->Init(*script_)) return StepResult::kFailed;
  StartCache();
  return shard.Encode(script_file_name_, *encoder_, cache_.get());
}

bool CApp::FinishInterruptedLink() {
  // The journal is followed only as far as it names this link's own files:
  // its volumes and its table.
  const CString link_name = script_->GetLinkName();
  std::vector<std::string> finals;
  CString base_name;
  if (LinkBaseNameOf(link_name, &base_name)) {
    for (int32_t volume = 1; volume <= kArchiveVolumeCount; ++volume) {
      finals.push_back(VolumeFileNameOf(base_name, volume).GetText());
    }
  }
  finals.push_back(FinishedTableNameOf(link_name, script_->GetLinkKind()).GetText());
  const platform::SetResult finished = platform::FinishInterruptedSet(kJournalName, finals);
  if (finished.in_place) return true;
  if (finished.foreign) {
    return ErrorBox(
        "[%s]に、このリンクのものではないファイルが記録されています。"
        "前回のリンクを完了できません",
        finished.failed_path.c_str());
  }
  return ReportNotReplaced(finished.failed_path.c_str(), finished.failure,
                           NotReplacedConsequence::kInterruptedLinkUnfinished);
}

RunSummary CApp::CollectSummary() const {
  RunSummary summary;
  bool volume_used[kArchiveVolumeCount] = {};
  for (size_t i = 0; i < jobs_run_ && i < jobs_.size(); ++i) {
    RowTally tally = jobs_[i]->GetTally();
    if (cache_ && cache_->IsUsed()) {
      const cache::CEncodeCache::Counts counts = cache_->GetCounts(static_cast<int>(i));
      tally.cache_used = true;
      tally.cache_hits = counts.hits;
      tally.cache_misses = counts.misses;
      tally.cache_stores = counts.stores;
      tally.cache_errors = counts.errors;
    }
    summary.rows.push_back(tally);
    const int32_t volume = VolumeOfDrive(tally.drive_index);
    if (tally.stored > 0 && volume != 0) volume_used[volume - 1] = true;
  }
  const CString link_name = script_->GetLinkName();
  CString base;
  if (linked_ && LinkBaseNameOf(link_name, &base)) {
    // The volumes are named as the linker names them.
    for (int32_t number = 1; number <= kArchiveVolumeCount; ++number) {
      if (!volume_used[number - 1]) continue;
      VolumeSize volume;
      volume.name = VolumeFileNameOf(base, number);
      volume.current = linker_->GetVolumeState(number - 1) == kVolumeCurrent;
      platform::FileHandle file = platform::OpenFileForRead(volume.name.GetText());
      if (file != platform::kInvalidFile) {
        platform::GetFileSize(file, &volume.bytes);
        platform::CloseFile(file);
      }
      summary.volumes.push_back(volume);
    }
  }
  if (table_written_) {
    summary.table_name = FinishedTableNameOf(link_name, script_->GetLinkKind());
    summary.table_current = table_writer_->IsCurrent();
  }
  if (verbose_) summary.leftovers_removed = leftovers_removed_;
  summary.elapsed_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  return summary;
}
