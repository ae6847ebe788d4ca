// The neutral half of FolderWatch: which folders the system watches, and the
// comparison of the others by polling.
#include "platform/folder_watch.h"

#include <algorithm>
#include <chrono>

#include "platform/file_system.h"
#include "platform/folder_watch_backend.h"

namespace platform {
namespace {

// The steady clock keeps deadlines and poll times right when the system's time is set.
int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FolderWatch::FolderWatch(int poll_milliseconds)
    : poll_milliseconds_(poll_milliseconds > 0 ? poll_milliseconds : 0),
      backend_(NewWatchBackend()) {}

FolderWatch::~FolderWatch() { DeleteWatchBackend(backend_); }

// The index is used up whichever way the folder is watched, so system and polled folders share one
// numbering. A null path is taken as the empty one, the current folder.
size_t FolderWatch::Add(const char* path) {
  const size_t index = folder_count_++;
  const std::string folder = path != nullptr ? path : "";
  if (poll_milliseconds_ == 0 && WatchFolderWithSystem(backend_, index, folder)) return index;
  PolledFolder polled;
  polled.index = index;
  polled.path = folder;
  polled_.push_back(polled);
  // The first look only takes the state: nothing has changed yet.
  std::vector<FolderChange> ignored;
  PollFolders(&ignored);
  next_poll_ =
      NowMilliseconds() + (poll_milliseconds_ > 0 ? poll_milliseconds_ : kFallbackPollMilliseconds);
  return index;
}

bool FolderWatch::IsPolled(size_t index) const {
  for (const PolledFolder& polled : polled_) {
    if (polled.index == index) return true;
  }
  return false;
}

// Takes a fresh picture of each polled folder, reports how it differs from the stored one, then
// stores it. A missing folder has an empty picture, so when a folder goes, each of its former
// files is reported as well.
bool FolderWatch::PollFolders(std::vector<FolderChange>* changes) {
  bool changed = false;
  for (PolledFolder& polled : polled_) {
    PolledFolder now;
    now.exists = IsFolder(polled.path.empty() ? "." : polled.path.c_str());
    if (now.exists) {
      std::string search = polled.path;
      // "se" is searched as "se\*"; an empty path stays "*", since a separator in front would name
      // the root.
      if (!search.empty() && search.back() != '\\' && search.back() != '/') search += '\\';
      const FolderListing listing = ListFolder((search + "*").c_str());
      for (const std::string& name : listing.names) {
        FileFacts facts;
        // A name whose facts cannot be read stays in the picture with default facts, so it does
        // not look removed.
        if (!GetOwnPlainFileFacts((search + name).c_str(), &facts)) facts = FileFacts();
        now.files[name] = {facts.size, facts.write_time};
      }
    }
    // The folder's own coming or going is a change with an empty name.
    if (now.exists != polled.exists) {
      FolderChange change;
      change.folder = polled.index;
      change.kind = FolderChangeKind::kNamed;
      changes->push_back(change);
      changed = true;
    }
    // Both maps are in the same order: one walk finds the names that
    // came, went or changed.
    auto was = polled.files.begin();
    auto is = now.files.begin();
    // With a and b before and b and c now, a and c are reported as kNamed, and b as kWritten only
    // if its size or time differs.
    while (was != polled.files.end() || is != now.files.end()) {
      FolderChange change;
      change.folder = polled.index;
      change.kind = FolderChangeKind::kNamed;
      if (is == now.files.end() || (was != polled.files.end() && was->first < is->first)) {
        change.name = (was++)->first;
      } else if (was == polled.files.end() || is->first < was->first) {
        change.name = (is++)->first;
      } else {
        const bool same = was->second == is->second;
        change.kind = FolderChangeKind::kWritten;
        change.name = is->first;
        ++was;
        ++is;
        // Both iterators have moved on already, so skipping an unchanged name cannot stall the
        // walk.
        if (same) continue;
      }
      changes->push_back(change);
      changed = true;
    }
    polled.exists = now.exists;
    polled.files.swap(now.files);
  }
  return changed;
}

int FolderWatch::MillisecondsToNextPoll() const {
  if (polled_.empty()) return -1;
  const int64_t left = next_poll_ - NowMilliseconds();
  return static_cast<int>(std::max<int64_t>(left, 0));
}

// Cuts the wait into slices that end at the next poll or at the deadline. Wait(200) with a poll
// due in 30 ms waits 30, polls, and goes on with about 170 left.
WatchWait FolderWatch::Wait(int milliseconds, std::vector<FolderChange>* changes) {
  const int64_t deadline = milliseconds >= 0 ? NowMilliseconds() + milliseconds : -1;
  for (;;) {
    int wait = milliseconds >= 0
                   ? static_cast<int>(std::max<int64_t>(deadline - NowMilliseconds(), 0))
                   : -1;
    const int to_poll = MillisecondsToNextPoll();
    const bool poll_first = to_poll >= 0 && (wait < 0 || to_poll < wait);
    if (poll_first) wait = to_poll;
    const WatchWait waited = WaitForSystemChanges(backend_, wait, changes, &lost_folder_);
    if (waited != WatchWait::kTimeout) return waited;
    if (poll_first) {
      // Counted from now, not from the missed moment, so a late poll is not followed by a burst of
      // them.
      next_poll_ = NowMilliseconds() +
                   (poll_milliseconds_ > 0 ? poll_milliseconds_ : kFallbackPollMilliseconds);
      if (PollFolders(changes)) return WatchWait::kChanges;
    }
    // The system's wait may end early (a signal): the time is what counts.
    if (milliseconds >= 0 && NowMilliseconds() >= deadline) return WatchWait::kTimeout;
  }
}

void FolderWatch::TakeNotifications(size_t folder, const void* bytes, size_t size,
                                    std::vector<FolderChange>* changes) {
  TakeSystemNotifications(backend_, folder, bytes, size, changes, &lost_folder_);
}

}  // namespace platform
