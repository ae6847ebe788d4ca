#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files and folders. Every path is CP932 text as the program holds it; a
// backslash (never the second byte of a double-byte character) and '/' both
// separate folders. The backend converts paths to what the system wants.
// No operation reports to the user: each answers false or an invalid handle
// and leaves the message to its caller.
namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidFile = -1;

// Opens an existing file for reading.
FileHandle OpenFileForRead(const char* path);
// Creates a plain file, or truncates an existing one, for writing.
FileHandle CreateFileForWrite(const char* path);
void CloseFile(FileHandle file);

bool GetFileSize(FileHandle file, uint64_t* size);
// The last modification time as a Windows file time: 100 ns units since
// 1601-01-01 00:00 UTC.
bool GetFileWriteTime(FileHandle file, uint64_t* file_time);
// Moves the position to `offset` bytes from the start.
bool SeekFile(FileHandle file, uint64_t offset);
// Reads up to `size` bytes, retrying short reads; `*done` is what arrived.
// False only on a system error (end of file is not one).
bool ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* done);
// Writes all `size` bytes; false when the system writes fewer.
bool WriteFile(FileHandle file, const void* buffer, uint32_t size);

bool RemoveFile(const char* path);
// Replaces `to` with `from` in one step (both in the same folder).
bool RenameFile(const char* from, const char* to);
// True when the folder was made; false when it exists already or cannot be.
bool MakeFolder(const char* path);
bool ChangeCurrentFolder(const char* path);
// The current folder, in CP932, without a trailing separator.
bool GetCurrentFolder(std::string* folder);
bool IsFolder(const char* path);
// True when `path` names a plain file (not a folder or a device): one
// look-up of that name, no folder listing.
bool IsPlainFile(const char* path);

struct FolderListing {
  // Bare names of the matching files (folders are skipped), ascending by
  // their CP932 bytes with ASCII letters compared as upper case, so that a
  // listing is the same on every machine.
  std::vector<std::string> names;
  // Names found in the folder that have no CP932 form, as the system gave
  // them (UTF-8 on POSIX). Such names are never silently dropped: callers
  // report them.
  std::vector<std::string> unconvertible;
};
// Lists the files that match `search_path`: a folder followed by a pattern
// with `*` (any run of characters) and `?` (one character), ASCII letter case
// ignored. A missing folder gives an empty listing.
FolderListing ListFolder(const char* search_path);

// The text of the last failed system call, in CP932.
std::string LastSystemErrorText();

enum class DirectCopyResult {
  kCopied,       // `*done` bytes were copied; fewer than asked at end of file
  kUnsupported,  // nothing was copied: the system cannot copy between these
  kFailed,       // a system error; `*done` bytes were copied before it
};
// Copies up to `size` bytes from the position of `from` to the position of
// `to` inside the system, without passing them through a buffer of the
// caller's; both positions advance. A caller that is answered kUnsupported
// copies through a buffer of its own.
DirectCopyResult CopyFileData(FileHandle from, FileHandle to, uint32_t size, uint32_t* done);

}  // namespace platform
