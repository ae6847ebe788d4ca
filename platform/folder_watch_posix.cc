// FolderWatch on Linux: one inotify instance, one watch per folder; a pipe
// that WakeFolderWatches writes to (from a signal handler too) wakes the wait.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>

#include "platform/folder_watch.h"
#include "platform/folder_watch_backend.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// The wake pipe's two ends, made once for the process and never closed, so
// that a signal handler may write to it at any moment.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};

void MakeWakePipe() {
  if (g_wake_read.load() >= 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_wake_write.store(ends[1]);
  g_wake_read.store(ends[0]);
}

void DrainWakePipe() {
  const int fd = g_wake_read.load();
  char bytes[64];
  while (fd >= 0 && ::read(fd, bytes, sizeof(bytes)) > 0) {
  }
}

// Everything that says an entry's name or contents changed. A watch is
// never put on a link (IN_DONT_FOLLOW) and only on a folder (IN_ONLYDIR).
constexpr uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

struct FolderWatch::Backend {
  int inotify = -1;
  std::map<int, size_t> folders;  // watch descriptor: folder index
};

FolderWatch::Backend* NewWatchBackend() {
  MakeWakePipe();
  FolderWatch::Backend* backend = new FolderWatch::Backend;
  backend->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return backend;
}

void DeleteWatchBackend(FolderWatch::Backend* backend) {
  if (backend == nullptr) return;
  if (backend->inotify >= 0) ::close(backend->inotify);
  delete backend;
}

bool WatchFolderWithSystem(FolderWatch::Backend* backend, size_t index, const std::string& path) {
  if (backend->inotify < 0) return false;
  std::string system_path;
  if (!Cp932ToUtf8(ToSlashSeparators(path.empty() ? "." : path), &system_path)) return false;
  const int wd = ::inotify_add_watch(backend->inotify, system_path.c_str(), kEvents);
  if (wd < 0) return false;
  backend->folders[wd] = index;
  return true;
}

void TakeSystemNotifications(FolderWatch::Backend* backend, size_t, const void* bytes, size_t size,
                             std::vector<FolderChange>* changes, bool* lost_folder) {
  const char* at = static_cast<const char*>(bytes);
  const char* end = at + size;
  while (end - at >= static_cast<ptrdiff_t>(sizeof(struct inotify_event))) {
    struct inotify_event event;
    std::memcpy(&event, at, sizeof(event));
    const char* name = at + sizeof(event);
    if (event.len > static_cast<size_t>(end - name)) break;  // a cut record: nothing more is read
    at = name + event.len;
    FolderChange change;
    if (event.mask & IN_Q_OVERFLOW) {
      change.kind = FolderChangeKind::kRescan;
      changes->push_back(change);
      continue;
    }
    const auto folder = backend->folders.find(event.wd);
    if (folder == backend->folders.end()) continue;  // a watch removed before its last events
    change.folder = folder->second;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
      change.kind = FolderChangeKind::kFolderGone;
      *lost_folder = true;
      changes->push_back(change);
      continue;
    }
    change.kind = (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                      ? FolderChangeKind::kNamed
                      : FolderChangeKind::kWritten;
    // The name is zero-padded within its length.
    const std::string utf8(name, strnlen(name, event.len));
    // A name with no CP932 form is still a change: the run reports it.
    if (!SystemTextToCp932(utf8, &change.name)) change.name = utf8;
    changes->push_back(change);
  }
}

WatchWait WaitForSystemChanges(FolderWatch::Backend* backend, int milliseconds,
                               std::vector<FolderChange>* changes, bool* lost_folder) {
  struct pollfd fds[2];
  nfds_t count = 0;
  fds[count].fd = g_wake_read.load();
  fds[count++].events = POLLIN;
  if (backend->inotify >= 0) {
    fds[count].fd = backend->inotify;
    fds[count++].events = POLLIN;
  }
  const int ready = ::poll(fds, count, milliseconds < 0 ? -1 : milliseconds);
  // A signal interrupts the poll: its handler has woken the pipe, or it was
  // another signal (a resized terminal), which is no reason to wake.
  if (ready < 0) return errno == EINTR ? WatchWait::kTimeout : WatchWait::kWoken;
  if (ready == 0) return WatchWait::kTimeout;
  bool woken = false;
  if (fds[0].revents != 0) {
    DrainWakePipe();
    woken = true;
  }
  bool changed = false;
  if (count > 1 && fds[1].revents != 0) {
    // Aligned for the events, and large enough for many of them at once.
    alignas(struct inotify_event) char buffer[64 * 1024];
    ssize_t n;
    while ((n = ::read(backend->inotify, buffer, sizeof(buffer))) > 0) {
      const size_t before = changes->size();
      TakeSystemNotifications(backend, 0, buffer, static_cast<size_t>(n), changes, lost_folder);
      changed = changed || changes->size() > before;
    }
  }
  if (woken) return WatchWait::kWoken;
  return changed ? WatchWait::kChanges : WatchWait::kTimeout;
}

void WakeFolderWatches() {
  const int fd = g_wake_write.load();
  if (fd < 0) return;
  const char byte = 1;
  ssize_t ignored = ::write(fd, &byte, 1);  // a full pipe is woken already
  (void)ignored;
}

}  // namespace platform
