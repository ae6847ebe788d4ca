#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/category_job.h"
#include "app/measurement_store.h"
#include "app/run_report.h"
#include "app/run_summary.h"
#include "app/watch_loop.h"
#include "audio/audio_settings.h"
#include "base/cstring.h"
#include "base/step_result.h"
#include "cache/encode_cache.h"
#include "clients/archive_linker.h"
#include "clients/ogg_encoder.h"
#include "clients/table_writer.h"
#include "platform/project_lock.h"
#include "script/link_script.h"
#include "ui/output_window.h"

// How the program ends.
enum ExitCode : int {
  kExitSuccess = 0,      // the run finished without error
  kExitFailed = 1,       // an error stopped the run (it has been shown)
  kExitCannotStart = 2,  // no script path, a bad path, no display
  kExitClosed = 3,       // the user closed the window before the run finished
};

// The exit code of a run or check that ended with `result`.
int ExitCodeOf(StepResult result);

// Owns everything that lives for a run and drives it: read the script,
// prepare the clients, run one job per script row, write the table, link.
class CApp {
 public:
  CApp();
  // Destroys in a fixed order: jobs, encoder client (which then writes the
  // timetables), table writer, linker client, script, window.
  ~CApp();
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  // True when the run may start. `command_line` is the text after the
  // program name, taken whole as one path.
  bool Init(const CString& command_line);
  // Makes the script's folder the current one and remembers its file name.
  bool ParseCommandLine(const CString& command_line);
  // The number of threads that encode the files of an "ogg" row (1: one
  // file after another on the program's thread). Before Run.
  void SetEncodingThreads(int threads) { encoding_threads_ = threads; }
  // Before Run: encode every "ogg" file again and write every volume and
  // the table, also those that stand current.
  void SetRebuild(bool rebuild) { rebuild_ = rebuild; }
  // kDone when the run finished, kFailed after an error, kClosed when the
  // user closed the window before the run finished (told in a notice).
  // Every run ends by releasing the clients and the project's lock; then
  // the window shows the outcome in its title with the project's folder
  // ("sonBinder: プロジェクトA\Dir.hed 完了", "失敗" or "中断") and waits
  // until it is closed, running the project again on F5, or another one
  // dropped on it, after a separator line that names the script's path, or
  // checking it on Shift+F5 (CheckInLog). The result is that of the last
  // run; a check leaves it.
  StepResult Run();
  // A check-only run instead of Run: lists every problem of the project
  // on standard error and writes nothing. kDone when a run would pass its
  // checks, kFailed otherwise.
  StepResult Check();
  // A check of the project in the window (Shift+F5), as Check does it but
  // with every problem a red line of the log, between a stage line and one
  // that counts the problems; the title tells the count. Nothing is written
  // and no lock is taken.
  void CheckInLog();
  // Before Run: `quiet` leaves out the stage and result lines; `summary`
  // shows the summary of the run on standard error at its end; `verbose`
  // adds to it what the run tidied (leftovers of earlier runs removed).
  void SetReporting(bool quiet, bool summary, bool verbose = false);
  // Before Init: share encodes through the cache at `location` (a folder,
  // taken from the current folder as it is now, or an http:// or https://
  // URL prefix; empty: no cache), storing nothing when `read_only`.
  void SetCache(const std::string& location, bool read_only);
  // Before Init: `audio` measures every source (Run and Check); a
  // non-empty `report` (taken from the current folder as it is now) is the
  // JSON report written after each run or check, a non-empty `page` the
  // report as an HTML page (report_html.h), whose path the summary's last
  // line names and the window's context menu opens.
  void SetAudio(bool audio, const std::string& report, const std::string& page = std::string());
  // Before Run or Check: after each run (or check), watch the script,
  // "sonbinder.ini" and every row's source folder, and when they have
  // changed and come to rest run again as F5 does, after the separator
  // line, until the user closes the window or presses Ctrl+C (then kClosed).
  // `poll_milliseconds` above 0 compares the folders at that interval
  // instead of asking the system.
  void SetWatch(bool watch, int poll_milliseconds);
  // Before Run: with `count` above 0, each run is shard `index` of `count`
  // (app/shard_run.h): the project checked, this shard's share of the
  // "ogg" rows' files encoded into the cache, nothing written in the
  // project. Needs a cache that stores (SetCache).
  void SetShard(int index, int count) {
    shard_index_ = index;
    shard_count_ = count;
  }

 private:
  // The run: reads the script, starts the three clients, makes one job per
  // row and runs them in row order, writes the table, links the volumes and
  // prints the end line. Run adds the final wait.
  StepResult RunSteps();
  // RunSteps for a shard (SetShard): no lock, no row's timetable read,
  // nothing written but the cache's entries.
  StepResult RunShard();
  // One whole run: the steps, the timetables saved, the summary, the
  // clients and the lock released, the outcome shown. `*steps` is what the
  // steps answered (kClosed: the window was closed during them).
  StepResult RunOnce(StepResult* steps);
  // The session ends under the run and the process may be ended at any
  // moment: the link stopped at a safe point, the timetables saved.
  void SaveAsTheSessionEnds();
  // Creates the link script and the three clients for a run; false when
  // there is no memory for one of them.
  bool CreateClients();
  // Destroys the jobs, the encoder client (which then writes what is left
  // of the timetables), the table writer, the linker client and the script,
  // in this order.
  void ReleaseClients();
  // The window's title once a run has ended with `result`; while watching
  // it says so.
  CString OutcomeTitle(StepResult result) const;
  // Between runs: waits for the window's next request, or while watching
  // also for the project to change (then `*next` empty, `*kind` kRun, as
  // F5 asks). False when the window was closed; while watching that ends
  // the watch and makes `*result` kClosed.
  bool WaitForNextRun(std::string* next, RunKind* kind, StepResult* result);
  // What the watch looks at now: the script's folder and name, and the
  // rows of the script as it reads now (the rows of the last script read
  // when it cannot be read).
  WatchTargets WatchTargetsNow();
  // One check as Check makes it, without the watch.
  StepResult CheckOnce();
  // What the run did, from the jobs that ran and the files on disk.
  RunSummary CollectSummary() const;
  // Opens the cache named by SetCache once the encoder is loaded; a cache
  // that cannot be used is told on standard error and left off.
  void StartCache();
  // Takes the lock of the project (the script folder), waiting with a notice
  // while another run holds it. kClosed when the user gave up waiting.
  StepResult LockProject();
  // Under the lock: completes the volumes and table that a run killed while
  // putting them in place left half done. False after a message.
  bool FinishInterruptedLink();
  // FinishInterruptedSet for one journal, its failure reported.
  bool FinishJournal(const std::string& journal, const std::vector<std::string>& finals);
  // The journal of this script's set (app/run_journal.h).
  std::string JournalName() const;
  // The names the link's set may put in place: every volume and the table.
  std::vector<std::string> SetFinalNames() const;

  // Held from before the timetables are read until everything is written,
  // released at the end of each run.
  platform::ProjectLock lock_;

  std::vector<std::unique_ptr<CCategoryJob>> jobs_;  // one per script row, in row order
  size_t jobs_run_ = 0;                              // the jobs that were started
  bool table_written_ = false;                       // the table step succeeded
  bool linked_ = false;                              // the volumes were written
  bool quiet_ = false;
  bool summary_ = false;
  bool verbose_ = false;
  int leftovers_removed_ = 0;  // temporaries of earlier runs removed at the start
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<COggEncoder> encoder_;
  std::unique_ptr<CTableWriter> table_writer_;
  std::unique_ptr<CArchiveLinker> linker_;
  std::unique_ptr<CLinkScript> script_;
  std::unique_ptr<COutputWindow> window_;
  CString script_file_name_;
  CString script_path_;    // absolute, CP932 (the file name when it has none)
  CString project_label_;  // ProjectLabelOf(script_path_): "プロジェクトA\Dir.hed"
  int encoding_threads_ = 1;
  bool rebuild_ = false;
  std::string cache_location_;
  bool cache_read_only_ = false;
  int shard_index_ = 0;
  int shard_count_ = 0;  // 0: a whole run
  // Waited for (its stores sent) at the end of Run; outlives the jobs.
  std::unique_ptr<cache::CEncodeCache> cache_;
  bool audio_ = false;
  std::string report_path_;  // absolute, CP932; empty: no report
  AudioSettings audio_settings_;
  CMeasurementStore measurements_;    // with --audio: what earlier runs measured
  bool measurements_loaded_ = false;  // this run read them: it writes them
  bool all_rows_run_ = false;         // every job ran to its end
  RunReport report_;       // the rows as the jobs finish their files
  std::string page_path_;  // absolute, CP932; empty: no page
  // The messages of the run or check in hand, for the report (SetProblemRecord).
  std::vector<CString> run_errors_;
  std::chrono::system_clock::time_point started_at_;  // the wall clock's, for the report
  // Writes report_ with the summary's volumes, table and time and the
  // run's `result` as the JSON report and the page that were asked for;
  // `*page_written` tells whether the page was. False after a message.
  bool WriteReport(const RunSummary& summary, StepResult result, bool* page_written);
  // The run's own facts in report_: what ran, when, how it ended.
  void FillRunFacts(StepResult result, double seconds);
  // Writes report_ to the paths asked for; false after a message.
  bool WriteReportFiles(bool* page_written);
  // What the sources were found to be, from one run to the next; loaded
  // under the project's lock.
  CSourceFactsStore facts_;
  bool facts_loaded_ = false;
  // An interrupt that ended the run has been told already.
  bool interrupt_reported_ = false;
  // Set by SetWatch: the wait between runs (null without --watch).
  std::unique_ptr<CWatchLoop> watch_loop_;
  WatchTargets watched_;  // the last targets that were read whole
};
