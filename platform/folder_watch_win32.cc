// FolderWatch on Windows: ReadDirectoryChangesW on each folder with a
// completion routine, which runs during the wait (alertable); the wait also
// ends for the thread's window messages and for WakeFolderWatches (an event
// that the console's control handler sets).
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/folder_watch.h"
#include "platform/folder_watch_backend.h"
#include "platform/path_text.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

// At most 64 KB: a larger buffer fails on a network share.
constexpr DWORD kBufferBytes = 64 * 1024;
// What makes a change: names made, removed or renamed (files and folders),
// and writes (size, last-write time).
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
// How long closing waits for the cancelled reads to come back.
constexpr int kCancelWaitMilliseconds = 2000;

// Made once for the process and never closed, so that the console's control
// handler (another thread) may set it at any moment.
HANDLE WakeEvent() {
  static HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}
// Set once WakeEvent was made: the control handler never makes it itself.
volatile LONG g_wake_ready = 0;

}  // namespace

struct WatchedFolder;

struct FolderWatch::Backend {
  std::vector<std::unique_ptr<WatchedFolder>> folders;
  std::vector<FolderChange> arrived;  // from the completion routines, until Wait takes them
  bool lost_folder = false;
};

struct WatchedFolder {
  FolderWatch::Backend* owner = nullptr;
  size_t index = 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped = {};
  bool pending = false;  // a read is issued and has not come back
  bool closing = false;  // no further read is issued
  // DWORD-aligned, as the records are.
  std::unique_ptr<DWORD[]> buffer{new DWORD[kBufferBytes / sizeof(DWORD)]};
};

namespace {

bool IssueRead(WatchedFolder* folder);

void CALLBACK ReadDone(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  WatchedFolder* folder = static_cast<WatchedFolder*>(overlapped->hEvent);
  folder->pending = false;
  if (folder->closing || error == ERROR_OPERATION_ABORTED) return;
  FolderWatch::Backend* backend = folder->owner;
  if (error == ERROR_SUCCESS) {
    // An empty buffer means the system had more than it could hold.
    TakeSystemNotifications(backend, folder->index, folder->buffer.get(), bytes, &backend->arrived,
                            &backend->lost_folder);
  } else if (error == ERROR_NOTIFY_ENUM_DIR) {
    FolderChange change;
    change.folder = folder->index;
    change.kind = FolderChangeKind::kRescan;
    backend->arrived.push_back(change);
  }
  if (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR) {
    // The folder went (removed, its share gone): the caller builds anew.
    FolderChange change;
    change.folder = folder->index;
    change.kind = FolderChangeKind::kFolderGone;
    backend->arrived.push_back(change);
    backend->lost_folder = true;
    return;
  }
  if (!IssueRead(folder)) {
    FolderChange change;
    change.folder = folder->index;
    change.kind = FolderChangeKind::kFolderGone;
    backend->arrived.push_back(change);
    backend->lost_folder = true;
  }
}

bool IssueRead(WatchedFolder* folder) {
  folder->overlapped = OVERLAPPED();
  folder->overlapped.hEvent = folder;  // free for the caller's use with a completion routine
  if (!::ReadDirectoryChangesW(folder->handle, folder->buffer.get(), kBufferBytes, FALSE, kFilter,
                               nullptr, &folder->overlapped, &ReadDone)) {
    return false;
  }
  folder->pending = true;
  return true;
}

}  // namespace

FolderWatch::Backend* NewWatchBackend() {
  WakeEvent();
  ::InterlockedExchange(&g_wake_ready, 1);
  return new FolderWatch::Backend;
}

void DeleteWatchBackend(FolderWatch::Backend* backend) {
  if (backend == nullptr) return;
  for (const std::unique_ptr<WatchedFolder>& folder : backend->folders) {
    folder->closing = true;
    ::CancelIo(folder->handle);
  }
  // A cancelled read still comes back through its routine, which writes into
  // the folder's record: the records stay until every read has.
  const DWORD start = ::GetTickCount();
  for (;;) {
    bool pending = false;
    for (const std::unique_ptr<WatchedFolder>& folder : backend->folders) {
      pending = pending || folder->pending;
    }
    if (!pending) break;
    if (::GetTickCount() - start > static_cast<DWORD>(kCancelWaitMilliseconds)) {
      // A read that never came back keeps its record: it is left, not freed.
      for (std::unique_ptr<WatchedFolder>& folder : backend->folders) {
        if (folder->pending) folder.release();
      }
      break;
    }
    ::SleepEx(10, TRUE);
  }
  for (const std::unique_ptr<WatchedFolder>& folder : backend->folders) {
    if (folder) ::CloseHandle(folder->handle);
  }
  delete backend;
}

bool WatchFolderWithSystem(FolderWatch::Backend* backend, size_t index, const std::string& path) {
  std::wstring wide;
  if (!Cp932ToWide(path.empty() ? "." : path, &wide)) return false;
  std::unique_ptr<WatchedFolder> folder(new WatchedFolder);
  folder->owner = backend;
  folder->index = index;
  // Shared for deleting too, so that the folder may be renamed or removed
  // while it is watched.
  folder->handle = ::CreateFileW(
      wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (folder->handle == INVALID_HANDLE_VALUE) return false;
  if (!IssueRead(folder.get())) {
    ::CloseHandle(folder->handle);
    return false;
  }
  backend->folders.push_back(std::move(folder));
  return true;
}

void TakeSystemNotifications(FolderWatch::Backend*, size_t folder, const void* bytes, size_t size,
                             std::vector<FolderChange>* changes, bool*) {
  if (size == 0) {
    FolderChange change;
    change.folder = folder;
    change.kind = FolderChangeKind::kRescan;
    changes->push_back(change);
    return;
  }
  const char* base = static_cast<const char*>(bytes);
  const size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
  size_t at = 0;
  while (size - at >= header) {
    FILE_NOTIFY_INFORMATION record;
    std::memcpy(&record, base + at, header);
    if (record.FileNameLength > size - at - header) break;  // a cut record: nothing more is read
    std::wstring name(record.FileNameLength / sizeof(wchar_t), L'\0');
    if (!name.empty()) std::memcpy(&name[0], base + at + header, name.size() * sizeof(wchar_t));
    FolderChange change;
    change.folder = folder;
    change.kind = record.Action == FILE_ACTION_MODIFIED ? FolderChangeKind::kWritten
                                                        : FolderChangeKind::kNamed;
    // A name with no CP932 form is still a change: the run reports it.
    if (!WideToCp932(name, &change.name) && !WideToUtf8(name, &change.name)) change.name = "?";
    changes->push_back(change);
    if (record.NextEntryOffset == 0 || record.NextEntryOffset > size - at) break;
    at += record.NextEntryOffset;
  }
}

WatchWait WaitForSystemChanges(FolderWatch::Backend* backend, int milliseconds,
                               std::vector<FolderChange>* changes, bool* lost_folder) {
  HANDLE wake = WakeEvent();
  const DWORD timeout = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  // The window program waits for its messages too. USER32.dll is looked up,
  // not imported: the console programs import the system's core DLLs only,
  // and a program that has loaded USER32.dll is one with windows.
  using MsgWait = DWORD(WINAPI*)(DWORD, const HANDLE*, DWORD, DWORD, DWORD);
  static const MsgWait msg_wait = [] {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 != nullptr ? reinterpret_cast<MsgWait>(reinterpret_cast<void*>(
                                   ::GetProcAddress(user32, "MsgWaitForMultipleObjectsEx")))
                             : nullptr;
  }();
  DWORD waited;
  if (msg_wait != nullptr) {
    waited = msg_wait(wake != nullptr ? 1 : 0, &wake, timeout, QS_ALLINPUT,
                      MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
  } else if (wake != nullptr) {
    waited = ::WaitForSingleObjectEx(wake, timeout, TRUE);
  } else {
    waited = ::SleepEx(timeout, TRUE) == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION : WAIT_TIMEOUT;
  }
  const bool had = !backend->arrived.empty();
  changes->insert(changes->end(), backend->arrived.begin(), backend->arrived.end());
  backend->arrived.clear();
  if (backend->lost_folder) *lost_folder = true;
  if (wake != nullptr && waited == WAIT_OBJECT_0) return WatchWait::kWoken;
  // Window messages wait.
  if (msg_wait != nullptr && waited == WAIT_OBJECT_0 + (wake != nullptr ? 1 : 0)) {
    return WatchWait::kWoken;
  }
  if (waited == WAIT_FAILED) return WatchWait::kWoken;
  return had ? WatchWait::kChanges : WatchWait::kTimeout;
}

void WakeFolderWatches() {
  if (::InterlockedCompareExchange(&g_wake_ready, 0, 0) == 0) return;
  ::SetEvent(WakeEvent());
}

}  // namespace platform
