#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_watch.h"

// The watch mode's wait between runs (--watch): which folders to watch for a
// project, which of their changes matter, and the wait until they have come
// to rest. The program's own writes (volumes, table, timetables, Ogg files,
// temporaries, lock, journal, report) are never changes that matter: only
// the script, "sonbinder.ini", the rows' WAV files and the rows' folders
// themselves are. Program thread only.

// What a project's watch is made from: the script's folder and name, and
// the source folder of every row as the script writes it ("se\",
// "..\shared\"), relative to the script's folder.
struct WatchTargets {
  std::string script_folder;  // absolute, CP932
  std::string script_name;    // "Dir.hed"
  std::vector<std::string> row_folders;
  bool operator==(const WatchTargets& other) const {
    return script_folder == other.script_folder && script_name == other.script_name &&
           row_folders == other.row_folders;
  }
};

// One folder to watch, and which of its entries matter.
struct WatchedFolderRule {
  std::string path;                       // absolute, CP932, no separator at its end
  bool script_files = false;              // the script and "sonbinder.ini" (the script's folder)
  bool wave_files = false;                // "*.wav", as a row lists them (a row's source folder)
  std::vector<std::string> folder_names;  // rows' folders in it, made, removed or renamed
};

// The folders of `targets`, each once: the script's folder, every row's
// folder, and the folder that holds each row's folder (where a renamed,
// removed or new row folder shows), with what matters in each.
std::vector<WatchedFolderRule> PlanWatch(const WatchTargets& targets);

// True when `change` in the folder of `rule` can change what a run reads.
// The script's name is compared without regard to ASCII letter case, as is
// every name here.
bool MattersToRun(const WatchedFolderRule& rule, const std::string& script_name,
                  const platform::FolderChange& change);

// What the wait ended with.
enum class WatchWake {
  kChanged,    // the project changed and has come to rest: run
  kRequested,  // the window asked for a run or a check (F5, a dropped script)
  kClosed,     // the user closed the window or pressed Ctrl+C
  kTimedOut,   // the wait's limit passed first
};

class CWatchLoop {
 public:
  // How long the files must be quiet before a run: no change that matters,
  // and every changed WAV file of the same size and time, for this long.
  static constexpr int kQuietMilliseconds = 200;
  // A WAV file whose RIFF header promises more than the file holds is still
  // being written: waited for until it is whole, or at most this long
  // unchanged (then the run reports what is wrong with it).
  static constexpr int kIncompleteMilliseconds = 3000;

  // `poll_milliseconds` above 0: every folder is compared at that
  // interval (--watch-poll); 0: the system's notifications.
  explicit CWatchLoop(int poll_milliseconds);
  ~CWatchLoop();
  CWatchLoop(const CWatchLoop&) = delete;
  CWatchLoop& operator=(const CWatchLoop&) = delete;

  // After each run: the project to watch now. The watch is built anew when
  // the targets differ from the last ones or a watched folder went, came or
  // was renamed;
  // otherwise it is kept, with the changes that came during the run.
  void Follow(const WatchTargets& targets);
  // Waits, without using the processor (no polling unless asked for), until
  // a change that matters has come and the files have come to rest
  // (kChanged), or until `pump()` answers false (closed) or `requested()`
  // true, both asked after every wake-up: a close request, or the window's
  // messages. `limit_milliseconds` at 0 or above ends the wait after that
  // long (kTimedOut); a change being waited out stays pending for the next
  // wait.
  WatchWake WaitForChange(const std::function<bool()>& pump, const std::function<bool()>& requested,
                          int limit_milliseconds = -1);
  // Takes changes as the watch delivers them; WaitForChange calls it, tests
  // call it directly. A kRescan (the system lost changes) always matters.
  void TakeChanges(const std::vector<platform::FolderChange>& changes);
  // True when a change that matters came and no run took it yet.
  bool HasPendingChange() const { return pending_; }
  // The folders of the current watch (tests).
  const std::vector<WatchedFolderRule>& rules() const { return rules_; }
  platform::FolderWatch* watch() { return watch_.get(); }

 private:
  using Clock = std::chrono::steady_clock;
  // A changed WAV file's size and time when last looked at, and whether its
  // header says it is whole.
  struct FileLook {
    bool exists = false;
    uint64_t size = 0;
    uint64_t time = 0;
    bool whole = true;
    bool operator==(const FileLook& other) const {
      return exists == other.exists && size == other.size && time == other.time;
    }
  };
  // The file's size and time; with `read_header` also whether its RIFF
  // header says it is whole (the file opened for that alone).
  static FileLook LookAt(const std::string& path, bool read_header);
  // True when every changed file looks as it did at the last look; takes a
  // new look at each.
  bool FilesAtRest(bool* incomplete);

  int poll_milliseconds_ = 0;
  WatchTargets targets_;
  bool has_targets_ = false;
  std::vector<WatchedFolderRule> rules_;
  std::unique_ptr<platform::FolderWatch> watch_;
  bool pending_ = false;
  // A folder of the watch went, came or was renamed: the next Follow builds
  // the watch anew, whatever the targets.
  bool rebuild_ = false;
  Clock::time_point last_change_;
  Clock::time_point incomplete_since_;
  bool waiting_for_incomplete_ = false;
  std::map<std::string, FileLook> changed_files_;  // path: last look
};
