#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/folder_watch.h"

// What each backend of FolderWatch provides (folder_watch_posix.cc,
// folder_watch_win32.cc); the neutral half (folder_watch.cc) polls, and
// decides which folders the system watches.
namespace platform {

// A backend with no folder yet; it can always wait (for WakeFolderWatches,
// and on Windows for window messages), also when the system watches no
// folder for it. Never null.
FolderWatch::Backend* NewWatchBackend();
void DeleteWatchBackend(FolderWatch::Backend* backend);
// Asks the system to watch the folder `path` (CP932) as `index`; false when
// it cannot, and then the neutral half polls it.
bool WatchFolderWithSystem(FolderWatch::Backend* backend, size_t index, const std::string& path);
// Waits at most `milliseconds` (below 0: without limit). Appends what came;
// `*lost_folder` is set when a watched folder went away.
WatchWait WaitForSystemChanges(FolderWatch::Backend* backend, int milliseconds,
                               std::vector<FolderChange>* changes, bool* lost_folder);
// Reads one notification buffer as the wait does.
void TakeSystemNotifications(FolderWatch::Backend* backend, size_t folder, const void* bytes,
                             size_t size, std::vector<FolderChange>* changes, bool* lost_folder);

}  // namespace platform
