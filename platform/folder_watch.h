#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Changes in a set of folders, for the watch mode: the entries created,
// written, removed and renamed in each folder (not in its sub-folders) and
// the folder itself removed or moved away. The system tells of them where it
// can (Linux: inotify, one watch per folder; Windows: ReadDirectoryChangesW
// on each folder, buffers of at most 64 KB); a folder it cannot watch (a
// missing one, some network shares, the system's limit reached), and every
// folder when polling was asked for, is compared by the sizes and times of
// its files every so many milliseconds. Every change is a hint only: the
// caller looks at the files itself. One thread only (the program's), except
// WakeFolderWatches.
namespace platform {

// What a change is.
enum class FolderChangeKind {
  kWritten,     // an entry's contents or attributes changed
  kNamed,       // an entry was created, removed, or renamed in or out
  kFolderGone,  // the folder itself was removed or moved away
  kRescan,      // the system lost changes (a queue or buffer overflowed): look at everything
};

struct FolderChange {
  size_t folder = 0;  // the folder's index, in the order of Add
  FolderChangeKind kind = FolderChangeKind::kWritten;
  std::string name;  // the entry's bare name (CP932); empty for kFolderGone and kRescan
};

// What Wait answered.
enum class WatchWait {
  kChanges,  // changes were appended
  kTimeout,  // the time passed without a change
  kWoken,    // WakeFolderWatches was called (a close request), or the
             // thread's window messages wait (Windows): the caller pumps them
};

// How often a folder that the system cannot watch is compared when no
// polling interval was asked for.
constexpr int kFallbackPollMilliseconds = 1000;

class FolderWatch {
 public:
  // `poll_milliseconds` above 0 compares every folder at that interval and
  // asks the system for nothing; 0 uses the system's notifications.
  explicit FolderWatch(int poll_milliseconds = 0);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches the folder `path` (CP932; relative paths from the current
  // folder as it is now) under the next index. A folder the system cannot
  // watch is polled instead, also while it is missing: its appearance is a
  // change. Answers the index.
  size_t Add(const char* path);
  // True when the folder at `index` is compared by polling.
  bool IsPolled(size_t index) const;
  // True once a watched folder was removed or moved away (its watch follows
  // it no longer): the caller builds a new watch.
  bool HasLostFolder() const { return lost_folder_; }

  // Waits at most `milliseconds` (below 0: without limit) for changes, and
  // appends to `*changes` whatever arrived, whatever the answer. After
  // kWoken the caller looks at its close requests and window messages and
  // waits again.
  WatchWait Wait(int milliseconds, std::vector<FolderChange>* changes);

  // Reads one buffer of the system's notifications as Wait does (Linux:
  // inotify events; Windows: FILE_NOTIFY_INFORMATION records of the folder
  // at `folder`, where an empty buffer means the system dropped them), and
  // appends the changes. Wait calls it; tests hand it buffers that the
  // system gives only under load (an overflow), which become one kRescan.
  void TakeNotifications(size_t folder, const void* bytes, size_t size,
                         std::vector<FolderChange>* changes);

  struct Backend;  // the system's side, one per platform (folder_watch_backend.h)

 private:
  // A folder compared by polling: its files' sizes and times when last
  // looked at, and whether it existed then.
  struct PolledFolder {
    size_t index = 0;
    std::string path;
    bool exists = false;
    std::map<std::string, std::pair<uint64_t, uint64_t>> files;  // name: size, time
  };
  // Compares every polled folder with what it held last time; appends the
  // differences. True when there was one.
  bool PollFolders(std::vector<FolderChange>* changes);
  // The milliseconds until the next poll is due; -1 when nothing is polled.
  int MillisecondsToNextPoll() const;

  int poll_milliseconds_ = 0;
  size_t folder_count_ = 0;
  bool lost_folder_ = false;
  std::vector<PolledFolder> polled_;
  int64_t next_poll_ = 0;       // on the steady clock, in milliseconds
  Backend* backend_ = nullptr;  // owned
};

// Any thread, also a signal handler or a console control handler: makes
// the Wait in progress, or the next one, answer kWoken.
void WakeFolderWatches();

}  // namespace platform
