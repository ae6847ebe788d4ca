#pragma once

// Symbolic links where the program puts its own files: a volume or table
// name that a user has made a link (into a game's folder, say) is replaced
// by a file of its own, and the user is told which.
namespace platform {

// True when `path` (CP932, as in file_system.h) is itself a symbolic link,
// whatever it points at and whether that exists: POSIX a symbolic link,
// Windows a reparse point tagged as one (IO_REPARSE_TAG_SYMLINK). A
// junction and the reparse points that stand for a file's own data (a
// cloud file not yet downloaded, a deduplicated file) are not links here.
bool IsSymbolicLink(const char* path);

}  // namespace platform
