#include "app/app.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "app/audio_check.h"
#include "app/leftover_temporaries.h"
#include "app/project_check.h"
#include "app/report_html.h"
#include "app/report_json.h"
#include "app/run_journal.h"
#include "app/shard_run.h"
#include "base/error_report.h"
#include "base/file_list.h"
#include "base/path_too_long.h"
#include "clients/replacement_message.h"
#include "platform/console.h"
#include "platform/end_request.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/path_text.h"
#include "platform/power.h"
#include "platform/replacement_set.h"
#include "platform/symbolic_link.h"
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
// How often a run that waits for another one tries the lock again.
constexpr int kLockRetryMilliseconds = 200;
// How long a run that waits for the cache's stores waits between looks at
// its events (an interrupt, a closed window).
constexpr int kStoreWaitMilliseconds = 100;
// Around the script's path, between the log of one run and that of the
// next in the same window.
const char kRunSeparator[] = "--------";

// After each run or check of the watch mode on a terminal, once the watch
// stands (the window says it in its title).
const char kWatchingNotice[] = "変更を待っています(Ctrl+Cで終了)";

// The window whose log takes the problems of a check (CApp::CheckInLog).
COutputWindow* g_check_window = nullptr;

void PrintCheckProblem(const char* line) {
  if (g_check_window != nullptr) PrintLine(*g_check_window, line, LogKind::kProblem);
}

// Where the error channel's record of the run in hand goes (SetProblemRecord).
std::vector<CString>* g_recorded_errors = nullptr;

void RecordError(const char* text) {
  if (g_recorded_errors != nullptr) g_recorded_errors->push_back(CString(text));
}

// Records every message of the error channel into `errors` while it lives.
struct ErrorRecording {
  explicit ErrorRecording(std::vector<CString>* errors) {
    errors->clear();
    g_recorded_errors = errors;
    SetProblemRecord(RecordError);
  }
  ~ErrorRecording() {
    SetProblemRecord(nullptr);
    g_recorded_errors = nullptr;
  }
  ErrorRecording(const ErrorRecording&) = delete;
  ErrorRecording& operator=(const ErrorRecording&) = delete;
};

// A moment as the report writes it: "2026-01-02 03:04:05 UTC".
std::string UtcText(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  const std::tm* utc = std::gmtime(&seconds);
  char text[40] = "";
  if (utc == nullptr || std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", utc) == 0) {
    return std::string();
  }
  return text;
}

// The names among `paths` that are symbolic links.
std::vector<std::string> SymbolicLinksAmong(const std::vector<std::string>& paths) {
  std::vector<std::string> links;
  for (const std::string& path : paths) {
    if (platform::IsSymbolicLink(path.c_str())) links.push_back(path);
  }
  return links;
}

}  // namespace

int ExitCodeOf(StepResult result) {
  switch (result) {
    case StepResult::kDone:
      return kExitSuccess;
    case StepResult::kFailed:
      return kExitFailed;
    case StepResult::kClosed:
      return kExitClosed;
  }
  return kExitFailed;
}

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

void CApp::SetWatch(bool watch, int poll_milliseconds) {
  watch_loop_.reset(watch ? new (std::nothrow) CWatchLoop(poll_milliseconds) : nullptr);
}

WatchTargets CApp::WatchTargetsNow() {
  WatchTargets targets;
  targets.script_folder = platform::FolderOfPath(script_path_.GetText());
  targets.script_name = script_file_name_.GetText();
  // Read without a word: the run that read it has told what is wrong.
  CLinkScript script;
  ListProblems(true, [](const char*) {});
  const bool loaded = script.Load(script_file_name_);
  ListProblems(false);
  if (!loaded) {
    if (watched_.script_folder == targets.script_folder &&
        watched_.script_name == targets.script_name) {
      targets.row_folders = watched_.row_folders;
    }
    return targets;
  }
  for (int i = 0; i < script.GetCount(); ++i) {
    targets.row_folders.push_back(script.GetEntry(i)->source_folder.GetText());
  }
  watched_ = targets;
  return targets;
}

bool CApp::WaitForNextRun(std::string* next, RunKind* kind, StepResult* result) {
  auto requested = [&] { return window_->TakeRunRequest(next, kind); };
  if (!watch_loop_) return WaitUntilClosedOr(requested);
  watch_loop_->Follow(WatchTargetsNow());
  // Said once the watch stands: a change from now on starts a run.
  if (!window_->ShowsSummaryInLog()) ReportNotice("%s", kWatchingNotice);
  switch (watch_loop_->WaitForChange(PumpMessages, requested)) {
    case WatchWake::kChanged:
      // A change runs the project again, as F5 does.
      next->clear();
      *kind = RunKind::kRun;
      return true;
    case WatchWake::kRequested:
      return true;
    case WatchWake::kClosed:
    case WatchWake::kTimedOut:  // no limit was set
      break;
  }
  *result = StepResult::kClosed;
  return false;
}

StepResult CApp::Check() {
  StepResult result = CheckOnce();
  if (!watch_loop_) return result;
  for (;;) {
    watch_loop_->Follow(WatchTargetsNow());
    if (!window_->ShowsSummaryInLog()) ReportNotice("%s", kWatchingNotice);
    const WatchWake wake = watch_loop_->WaitForChange(PumpMessages, [] { return false; });
    if (wake == WatchWake::kClosed) return StepResult::kClosed;
    // The check's lines are on standard error: its separator goes there too.
    CString separator;
    separator.Format("%s %s %s", kRunSeparator, script_path_.GetText(), kRunSeparator);
    platform::WriteStderr(platform::Cp932ToUtf8ForDisplay(separator.GetText()) + "\n");
    result = CheckOnce();
  }
}

StepResult CApp::CheckOnce() {
  ListProblems(true);
  CProjectCheck check;
  report_ = RunReport();
  report_.script = script_file_name_;
  const bool reports = !report_path_.empty() || !page_path_.empty();
  check.SetAudio(audio_, reports ? &report_ : nullptr);
  started_ = std::chrono::steady_clock::now();
  started_at_ = std::chrono::system_clock::now();
  ErrorRecording recording(&run_errors_);
  check.SetThreads(encoding_threads_);
  bool passed = check.Run(script_file_name_);
  ListProblems(false);
  if (reports) {
    // The audio problems are the files' own in the report; the listed
    // lines that told them are left out of its messages.
    std::vector<CString> audio_lines;
    for (const ReportRow& row : report_.rows) {
      for (const ReportFile& file : row.files) {
        for (const AudioProblem& problem : file.problems) {
          audio_lines.push_back(AudioProblemLine(row.folder + file.name, problem));
        }
      }
    }
    std::vector<CString> errors;
    for (const CString& error : run_errors_) {
      bool audio_line = false;
      for (const CString& line : audio_lines) audio_line = audio_line || line == error;
      if (!audio_line) errors.push_back(error);
    }
    run_errors_ = errors;
    FillRunFacts(
        passed ? StepResult::kDone : StepResult::kFailed,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
    report_.check = true;
    bool page_written = false;
    if (!WriteReportFiles(&page_written)) passed = false;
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
  while (WaitForNextRun(&next, &kind, &result)) {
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
  started_at_ = std::chrono::system_clock::now();
  // Every message from here to the report's writing is the report's.
  ErrorRecording recording(&run_errors_);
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
  if (facts_loaded_) {
    if (table_written_ && !table_writer_->GetText().empty()) {
      facts_.RecordTable(table_writer_->GetFinishedName().GetText(), table_writer_->GetText());
    }
    // A record that cannot be written costs the next run its reads only.
    facts_.Save(*steps == StepResult::kDone);
    facts_loaded_ = false;
  }
  // What was measured is remembered whatever became of the run; a run that
  // did not reach every file keeps what it did not reach. Lost, it costs
  // the next run its measuring only.
  if (measurements_loaded_ && !measurements_.Save(all_rows_run_)) {
    window_->ShowNotice("[sonBinder.audio]セーブに失敗しました。次回また測定します");
  }
  // A shard has shown its own summary.
  if (shard_count_ == 0 &&
      (summary_ || window_->ShowsSummaryInLog() || !report_path_.empty() || !page_path_.empty())) {
    RunSummary summary = CollectSummary();
    // The run's outputs stand whatever becomes of the report; the summary
    // after it names the page that was written.
    bool page_written = false;
    if ((!report_path_.empty() || !page_path_.empty()) &&
        !WriteReport(summary, result, &page_written)) {
      result = StepResult::kFailed;
    }
    if (page_written) summary.report_page = page_path_.c_str();
    window_->SetReportPage(page_written ? page_path_.c_str() : "");
    if (summary_ || window_->ShowsSummaryInLog()) {
      window_->ShowSummary(FormatRunSummary(summary).c_str());
    }
  }
  // All is written: the project is free for the next run, also while the
  // window stays open with this run's log.
  ReleaseClients();
  lock_.Unlock();
  window_->EndRun(OutcomeTitle(result).GetText(), result);
  // A terminal, whose title is its own, says on its status line that it
  // watches.
  if (watch_loop_ && result != StepResult::kClosed && !window_->ShowsSummaryInLog()) {
    window_->SetStatus(OutcomeTitle(result).GetText());
  }
  return result;
}

void CApp::SetAudio(bool audio, const std::string& report, const std::string& page) {
  audio_ = audio;
  report_path_ = report;
  page_path_ = page;
  std::string absolute;
  if (!report.empty() && platform::MakeAbsolutePath(report.c_str(), &absolute)) {
    report_path_ = absolute;
  }
  if (!page.empty() && platform::MakeAbsolutePath(page.c_str(), &absolute)) page_path_ = absolute;
}

bool CApp::WriteReport(const RunSummary& summary, StepResult result, bool* page_written) {
  report_.script = script_file_name_;
  report_.volumes.clear();
  for (const VolumeSize& volume : summary.volumes) {
    report_.volumes.push_back({volume.name, volume.bytes, !volume.current});
  }
  report_.has_table = summary.table_name.GetLength() > 0;
  report_.table_name = summary.table_name;
  report_.table_written = !summary.table_current;
  // The rows' counts as the jobs kept them (the summary's), for the page.
  for (size_t i = 0; i < summary.rows.size() && i < report_.rows.size(); ++i) {
    const RowTally& tally = summary.rows[i];
    report_.rows[i].has_counts = true;
    report_.rows[i].counts = {tally.checked, tally.encoded, tally.fetched, tally.current,
                              tally.stored};
  }
  FillRunFacts(result, summary.elapsed_seconds);
  return WriteReportFiles(page_written);
}

void CApp::FillRunFacts(StepResult result, double seconds) {
  report_.check = false;
  report_.audio = audio_;
  report_.script_path = script_path_;
  report_.link_name = script_ ? script_->GetLinkName() : CString();
  report_.started = UtcText(started_at_);
  report_.outcome = result == StepResult::kDone     ? "done"
                    : result == StepResult::kClosed ? "interrupted"
                                                    : "failed";
  report_.exit_code = ExitCodeOf(result);
  report_.seconds = seconds;
  report_.errors = run_errors_;
}

bool CApp::WriteReportFiles(bool* page_written) {
  *page_written = false;
  bool written = true;
  if (!report_path_.empty() && !WriteReportFile(report_path_.c_str(), FormatReportJson(report_))) {
    written = false;
    // The page tells of the failure it follows.
    report_.outcome = "failed";
    report_.exit_code = ExitCodeOf(StepResult::kFailed);
    report_.errors = run_errors_;  // with the message just shown
  }
  if (!page_path_.empty()) {
    *page_written = WriteReportFile(page_path_.c_str(), FormatReportHtml(report_));
    written = written && *page_written;
  }
  return written;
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
  // An interrupted run ends the watch too.
  const bool watching = watch_loop_ && result != StepResult::kClosed;
  title.Format(watching ? "sonBinder: %s %s・監視中" : "sonBinder: %s %s", project_label_.GetText(),
               outcome);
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
  // What killed runs left is removed once the journals no longer need it.
  const std::string journal = JournalName();
  leftovers_removed_ = RemoveLeftoverTemporaries(LeftoverFoldersOf(*script_, journal), journal);
  // Before any source is looked at: the record's time rule counts from here.
  facts_.Load(!rebuild_);
  facts_loaded_ = true;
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
  table_writer_->SetStandingCheck([this](const std::string& name, const std::string& text) {
    return facts_.TableStands(name, text);
  });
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
    job->SetSourceFacts(&facts_);
    jobs_.push_back(std::move(job));
  }
  if (audio_ || !report_path_.empty()) {
    // Every row's record stands before any job writes into one.
    for (int i = 0; i < script_->GetCount(); ++i) {
      ReportRow row;
      row.folder = script_->GetEntry(i)->source_folder;
      row.ogg = script_->GetEntry(i)->ogg;
      row.has_limits = audio_;
      if (audio_) row.limits = audio_settings_.LimitsOf(row.folder.GetText());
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
  // A volume or the table that stands as a symbolic link is replaced like
  // any other file: by a file of its own under the link's name, put in place
  // with the set, all or nothing, in the project's folders (never through
  // the link into a folder that no lock of this project guards); what the
  // link points at stays as it was. A volume that is current is not
  // written, and its link stays.
  const std::vector<std::string> links = SymbolicLinksAmong(SetFinalNames());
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
    linker_->SetJournal(journal.c_str());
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
  // The user who linked a file into its place on purpose is told.
  for (const std::string& link : links) {
    if (platform::IsSymbolicLink(link.c_str())) continue;
    CString notice;
    window_->ShowNotice(notice
                            .Format("[%s]はシンボリックリンクでした。リンク先はそのままにして、"
                                    "ファイルで置き換えました",
                                    link.c_str())
                            .GetText());
  }
  PrintLine(*window_, "*** リンク終了 ***", LogKind::kStage);
  return StepResult::kDone;
}

std::string CApp::JournalName() const {
  // The journal of the volumes and table being put in place, beside the
  // lock: a run killed meanwhile leaves it, and the next run finishes the set.
  return JournalNameOf(script_file_name_.GetText());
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

std::vector<std::string> CApp::SetFinalNames() const {
  const CString link_name = script_->GetLinkName();
  std::vector<std::string> finals;
  CString base_name;
  if (LinkBaseNameOf(link_name, &base_name)) {
    for (int32_t volume = 1; volume <= kArchiveVolumeCount; ++volume) {
      finals.push_back(VolumeFileNameOf(base_name, volume).GetText());
    }
  }
  finals.push_back(FinishedTableNameOf(link_name, script_->GetLinkKind()).GetText());
  return finals;
}

bool CApp::FinishInterruptedLink() {
  // A journal is followed only as far as it names this link's own files:
  // its volumes and its table.
  const std::vector<std::string> finals = SetFinalNames();
  const std::string own = JournalName();
  if (!FinishJournal(own, finals)) return false;
  // A journal of another script of this folder, or the one that earlier
  // versions shared among all scripts (kSharedJournalName), is followed
  // when it records files of this link: that set is completed before this
  // run writes the same names. Any other is left for its own script's run.
  for (const std::string& journal : StandingJournals("")) {
    if (journal == own || !JournalNamesAnyOf(journal, finals)) continue;
    if (!FinishJournal(journal, finals)) return false;
  }
  return true;
}

bool CApp::FinishJournal(const std::string& journal, const std::vector<std::string>& finals) {
  const platform::SetResult finished = platform::FinishInterruptedSet(journal, finals);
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
