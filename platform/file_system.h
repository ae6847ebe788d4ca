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

// Last-write times are Windows file times: 100 ns ticks since 1601-01-01
// 00:00 UTC. The Unix epoch, 1970-01-01 00:00 UTC, as one, and the ticks of
// a second.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ULL;
// The system's clock now, as a file time to the 100 ns tick (or as finely
// as the clock goes).
uint64_t NowAsFileTime();

// Opens an existing file for reading.
FileHandle OpenFileForRead(const char* path);
// A file's size and last modification time (a Windows file time, as
// GetFileWriteTime gives it).
struct FileFacts {
  uint64_t size = 0;
  uint64_t write_time = 0;
};
// OpenFileForRead that also fills `*facts` from the look the open takes at
// the file, without another system call.
FileHandle OpenFileForRead(const char* path, FileFacts* facts);
// Fills `*facts` for `path` as OpenFileForRead would find them. False
// where that open would fail: no plain file of that name, or one that this
// process may not read. Where the system can tell that from a look-up of
// the name (POSIX: a stat and a permission check) the file is not opened.
bool GetReadableFileFacts(const char* path, FileFacts* facts);
// Creates a plain file, or truncates an existing one, for writing; its
// last-write time can be read and set through the handle.
FileHandle CreateFileForWrite(const char* path);
void CloseFile(FileHandle file);

bool GetFileSize(FileHandle file, uint64_t* size);
// Size and last modification time of an open file, from one look.
bool GetFileFacts(FileHandle file, FileFacts* facts);
// The last modification time as a Windows file time: 100 ns units since
// 1601-01-01 00:00 UTC.
bool GetFileWriteTime(FileHandle file, uint64_t* file_time);
// Sets the last modification time of a file open for writing (a Windows
// file time, as above); the last access time is left as it is.
bool SetFileWriteTime(FileHandle file, uint64_t file_time);
// The same for the plain file `path`, which need not be open (POSIX: one
// utimensat; Windows: opened for its attributes only).
bool SetPathWriteTime(const char* path, uint64_t file_time);
// Moves the position to `offset` bytes from the start.
bool SeekFile(FileHandle file, uint64_t offset);
// Reads up to `size` bytes, retrying short reads; `*done` is what arrived.
// False only on a system error (end of file is not one).
bool ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* done);
// ReadFile from `offset` bytes after the start, in one call where the system
// has one (POSIX pread); the position afterwards is left unspecified.
bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t size, uint32_t* done);
// Writes all `size` bytes; false when the system writes fewer.
bool WriteFile(FileHandle file, const void* buffer, uint32_t size);

// Both try again while another program holds the file for a moment
// (Windows: a sharing or lock violation, or access denied on a file that is
// neither read-only nor a folder), for about 2 s (platform/brief_hold.h);
// a hold that outlasts that fails as it was met. POSIX, where opening a
// file never stands in the way of renaming or removing it, tries once.
bool RemoveFile(const char* path);
// Replaces `to` with `from` in one step (both in the same folder).
bool RenameFile(const char* from, const char* to);

// True when a plain file stands at `path` (the name itself, a link not
// followed) and is marked read-only: Windows FILE_ATTRIBUTE_READONLY (what
// Perforce leaves on a file not checked out), POSIX the owner's write
// permission off (what a user sets with chmod u-w). Such a file is never
// replaced: every put-in-place below refuses it before it touches anything.
bool IsReadOnlyFile(const char* path);

// Why the last failed file operation of this thread failed, as a user is
// told it: another program holds the file (Windows: opened without
// sharing; POSIX: busy), the system denies access (permissions, a file
// marked immutable, a read-only disk), or anything else. kReadOnly is never
// the system's answer: the put-in-place operations give it for a file that
// IsReadOnlyFile refuses.
enum class FileFailure { kHeld, kDenied, kOther, kReadOnly };
FileFailure LastFileFailure();

// Writes what the system holds of the file's contents out to the disk and
// waits until they are there (POSIX fsync; Windows FlushFileBuffers, which
// needs a file open for writing).
bool SyncFile(FileHandle file);
// SyncFile for the file named `path`, opened for the purpose.
bool SyncFileAt(const char* path);
// Makes the names of the folder (files created, renamed, removed in it)
// last on the disk: POSIX fsync of the folder; on Windows, where a rename
// is made durable with the file system's own journal, nothing. An empty
// `folder` is the current one.
bool SyncFolder(const char* folder);
// Makes the contents of every file of `paths` and the names of `folder`
// (which holds them) last on the disk, with as few waits as the system
// allows: on Linux, for more than a few files, one syncfs of the file
// system that holds `folder` (which writes out all that it holds);
// otherwise SyncFileAt of each file, then SyncFolder. A file of `paths`
// that is no longer there is skipped (nothing of it is left to keep).
// False when a sync failed.
bool SyncFilesTogether(const std::vector<std::string>& paths, const char* folder);

enum class ReplaceResult {
  kReplaced,     // `path` holds the new contents
  kNotCreated,   // the temporary file could not be created
  kWriteFailed,  // a write to the temporary file failed
  kNotRenamed,   // the complete temporary file could not take `path`'s place
  kReadOnly,     // a read-only file stands at `path` (IsReadOnlyFile): untouched
};
// Writes `size` bytes as the new contents of `path` without ever leaving a
// cut-short file under that name: they go to a temporary file in the same
// folder (a new file of a name no other run holds, CreateTemporaryFile),
// which replaces `path` only once complete and synced to the disk; the
// folder is synced before the rename (so that files renamed into it
// earlier are on the disk before this one names them) and after it. On any answer but
// kReplaced, `path` is as it was (the older file, or none). No temporary
// file stays behind. `*temporary_path`, when given, names the one used.
// Throws nothing.
// kLeftToCaller skips the syncs, for a caller that puts `path` itself in
// place later and syncs it then (a file that is itself a temporary).
enum class Durability { kSynced, kLeftToCaller };
ReplaceResult ReplaceFileContents(const char* path, const void* data, uint32_t size,
                                  std::string* temporary_path = nullptr,
                                  Durability durability = Durability::kSynced);
// ReplaceFileContents for a file of the run's own: the complete temporary
// takes SOURCE_DATE_EPOCH's time when that is set and earlier (as every
// file a run writes), before it is put in place.
ReplaceResult ReplaceRunFileContents(const char* path, const void* data, uint32_t size);
// The two halves of ReplaceFileContents, for a caller that writes the new
// contents on one thread and puts them in place later on another.
// WriteReplacement writes the temporary file for `path` and names it in
// `*temporary_path`: kReplaced means only that it is complete and synced
// to the disk (nothing is in place yet); on kNotCreated or kWriteFailed no file stays behind.
// With kLeftToCaller the temporary file is not synced: the caller makes it
// durable before it is put in place, or records it only after syncing it
// where it stands (SyncFilesTogether).
ReplaceResult WriteReplacement(const char* path, const void* data, uint32_t size,
                               std::string* temporary_path,
                               Durability durability = Durability::kSynced);
// WriteReplacement in pieces, for contents made as they are written:
// BeginReplacement creates the temporary file for `path`, open for writing
// (WriteFile), and names it in *temporary_path (kInvalidFile, and the name
// empty, when it cannot be created); EndReplacement closes it, synced first
// unless `durability` leaves that to the caller. `written` false (a write
// failed) answers kWriteFailed. kReplaced means the temporary file is
// complete; on any other answer it is removed and *temporary_path cleared.
FileHandle BeginReplacement(const char* path, std::string* temporary_path);
ReplaceResult EndReplacement(FileHandle file, bool written, std::string* temporary_path,
                             Durability durability);
// Puts the complete temporary file in place of `path`: kReplaced, or
// kNotRenamed (kReadOnly for a read-only file at `path`) with the temporary
// file removed and `path` as it was.
ReplaceResult FinishReplacement(const std::string& temporary_path, const char* path);
// Removes a temporary file that is not to be put in place.
void AbandonReplacement(const std::string& temporary_path);
// True when the folder was made; false when it exists already or cannot be.
bool MakeFolder(const char* path);
bool ChangeCurrentFolder(const char* path);
// `path` taken from the current folder as it is now: an absolute path for
// the same file or folder, in CP932, that stays valid after the current
// folder changes (Windows: GetFullPathName, so drive-relative and UNC paths
// work too). False when the current folder cannot be read or has no CP932
// form.
bool MakeAbsolutePath(const char* path, std::string* absolute);
bool IsFolder(const char* path);
// True when `path` itself is a link (POSIX symbolic link; Windows reparse
// point: symbolic link or junction), whatever it points at, so that a walk
// of a folder can refuse to leave it through one.
bool IsLink(const char* path);
// True when `path` names a plain file (not a folder or a device): one
// look-up of that name, no folder listing.
bool IsPlainFile(const char* path);
// Fills `*facts` for the plain file that `path` itself names, without
// opening it. False for anything else at the name: a link of any kind
// (never followed), a folder, a device, nothing.
bool GetOwnPlainFileFacts(const char* path, FileFacts* facts);
// True when `a` and `b` both name one existing folder, however they are
// spelled: letter case where the file system folds it, separators, "."
// steps, links. False when either names no folder.
bool SameFolder(const char* a, const char* b);

struct FolderListing {
  // Bare names of the matching entries that are not folders (a link to a
  // folder counts as one), ascending by their CP932 bytes with ASCII
  // letters compared as upper case, so that a listing is the same on every
  // machine. Entries that no open for reading takes (a dangling link, a
  // link loop, a FIFO, a device) are listed all the same: a caller that
  // opens one meets and reports it.
  std::vector<std::string> names;
  // Names found in the folder that have no CP932 form, in UTF-8. Such names
  // are never silently dropped: callers report them.
  std::vector<std::string> unconvertible;
};
// Lists the files that match `search_path`: a folder followed by a pattern
// with `*` (any run of characters) and `?` (one character), ASCII letter case
// ignored. A missing folder gives an empty listing. kAsFound leaves the
// names in the order the system gave them, for a caller to whom the order
// makes no difference (it saves the sort of a large folder).
enum class ListingOrder { kSorted, kAsFound };
FolderListing ListFolder(const char* search_path, ListingOrder order = ListingOrder::kSorted);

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
