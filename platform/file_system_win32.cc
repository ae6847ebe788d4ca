// Files and folders through the W functions, with every path converted from
// CP932 explicitly: the program works the same under any system code page.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/brief_hold.h"
#include "platform/file_system.h"
#include "platform/path_limit.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"
#include "platform/wildcard.h"

namespace platform {
namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

// CP932 path to the UTF-16 path the W functions take. '/' and '\' both
// separate folders there; the second byte of 表 (0x5C) stays inside its
// character.
bool WidePath(const char* path, std::wstring* out) {
  return path != nullptr && Cp932ToWide(path, out);
}

// A plain disk file: not a folder, device, pipe or console.
// True for a plain file on a disk; `*info`, when given, receives what the
// system told about it.
bool IsPlainFileHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION own;
  if (info == nullptr) info = &own;
  return ::GetFileInformationByHandle(handle, info) &&
         (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsPlainFileAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

FileHandle OpenFileForRead(const char* path) { return OpenFileForRead(path, nullptr); }

FileHandle OpenFileForRead(const char* path, FileFacts* facts) {
  std::wstring wide;
  if (!WidePath(path, &wide)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return kInvalidFile;
  }
  // Others may read the file meanwhile, nobody may change it.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    NoteFailedPath(path);
    return kInvalidFile;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainFileHandle(handle, &info)) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidFile;
  }
  if (facts != nullptr) {
    facts->size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    facts->write_time = FileTimeValue(info.ftLastWriteTime);
  }
  return FromHandle(handle);
}

bool GetReadableFileFacts(const char* path, FileFacts* facts) {
  // Whether the open would succeed (sharing included) only an open tells.
  FileHandle file = OpenFileForRead(path, facts);
  if (file == kInvalidFile) return false;
  CloseFile(file);
  return true;
}

FileHandle CreateFileForWrite(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return kInvalidFile;
  }
  // Its attributes are readable too, for GetFileWriteTime once it is written.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    NoteFailedPath(path);
    return kInvalidFile;
  }
  if (!IsPlainFileHandle(handle)) {  // a device name such as NUL or COM1
    ::CloseHandle(handle);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidFile;
  }
  return FromHandle(handle);
}

void CloseFile(FileHandle file) {
  if (file != kInvalidFile) ::CloseHandle(Handle(file));
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  LARGE_INTEGER value;
  if (file == kInvalidFile || !::GetFileSizeEx(Handle(file), &value)) return false;
  *size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool GetFileFacts(FileHandle file, FileFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (file == kInvalidFile || !::GetFileInformationByHandle(Handle(file), &info)) return false;
  facts->size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  facts->write_time = FileTimeValue(info.ftLastWriteTime);
  return true;
}

bool GetFileWriteTime(FileHandle file, uint64_t* file_time) {
  FILETIME written;
  if (file == kInvalidFile || !::GetFileTime(Handle(file), nullptr, nullptr, &written)) {
    return false;
  }
  *file_time = FileTimeValue(written);
  return true;
}

bool SetFileWriteTime(FileHandle file, uint64_t file_time) {
  FILETIME written = {static_cast<DWORD>(file_time), static_cast<DWORD>(file_time >> 32)};
  return file != kInvalidFile && ::SetFileTime(Handle(file), nullptr, nullptr, &written);
}

bool SetPathWriteTime(const char* path, uint64_t file_time) {
  std::wstring wide;
  if (!WidePath(path, &wide)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // Only the attributes are opened: others may go on reading or writing.
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool set = SetFileWriteTime(FromHandle(handle), file_time);
  ::CloseHandle(handle);
  return set;
}

bool SeekFile(FileHandle file, uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return file != kInvalidFile && ::SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN);
}

bool ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (file == kInvalidFile) return false;
  char* out = static_cast<char*>(buffer);
  while (*done < size) {
    DWORD n = 0;
    if (!::ReadFile(Handle(file), out + *done, size - *done, &n, nullptr)) return false;
    if (n == 0) break;
    *done += n;
  }
  return true;
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  return SeekFile(file, offset) && ReadFile(file, buffer, size, done);
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t size) {
  if (file == kInvalidFile) return false;
  const char* in = static_cast<const char*>(buffer);
  uint32_t written = 0;
  while (written < size) {
    DWORD n = 0;
    if (!::WriteFile(Handle(file), in + written, size - written, &n, nullptr) || n == 0) {
      return false;
    }
    written += n;
  }
  return true;
}

namespace {

// Whether the failure just met on `path` may be another program's brief
// hold (a scanner, an indexer, a sync client): a sharing or lock violation,
// or access denied on a file that is neither read-only nor a folder (both
// of which deny it for good; a file whose removal another program asked
// for also answers access denied until that program lets go). The
// thread's last error stays that of the failure.
bool MayBeBriefHold(const std::wstring& path) {
  const DWORD error = ::GetLastError();
  bool brief = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    brief = attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
  }
  ::SetLastError(error);
  return brief;
}

}  // namespace

bool RemoveFile(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  if (RetryWhileHeldBriefly([&] { return ::DeleteFileW(wide.c_str()) != 0; },
                            [&] { return MayBeBriefHold(wide); })) {
    return true;
  }
  NoteFailedPath(path);
  return false;
}

bool RenameFile(const char* from, const char* to) {
  std::wstring a;
  std::wstring b;
  if (!WidePath(from, &a) || !WidePath(to, &b)) return false;
  // Either name may be the one held: the moved file, or the one it
  // replaces, which also decides whether access is denied for good.
  if (RetryWhileHeldBriefly(
          [&] { return ::MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; },
          [&] { return MayBeBriefHold(b); })) {
    return true;
  }
  // The moved name: a temporary or backup, made from the name it takes.
  NoteFailedPath(from);
  return false;
}

bool IsReadOnlyFile(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  ::SetLastError(error);
  return IsPlainFileAttributes(attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileFailure LastFileFailure() {
  switch (::GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileFailure::kHeld;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FileFailure::kDenied;
    default:
      return FileFailure::kOther;
  }
}

bool SyncFile(FileHandle file) { return file != kInvalidFile && ::FlushFileBuffers(Handle(file)); }

bool SyncFileAt(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  // FlushFileBuffers needs write access; others may go on reading.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool synced = ::FlushFileBuffers(handle) != 0;
  ::CloseHandle(handle);
  return synced;
}

bool SyncFolder(const char*) { return true; }

bool SyncFilesTogether(const std::vector<std::string>& paths, const char* folder) {
  // No call makes the files of one folder durable together without the
  // rights to the volume: each is flushed, one after another, on this
  // thread, instead of on the encoding threads while they wait.
  bool synced = true;
  for (const std::string& path : paths) {
    if (SyncFileAt(path.c_str())) continue;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) synced = false;
  }
  return SyncFolder(folder) && synced;
}

bool MakeFolder(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
  NoteFailedPath(path);
  return false;
}

bool ChangeCurrentFolder(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  if (::SetCurrentDirectoryW(wide.c_str())) return true;
  NoteFailedPath(path);
  return false;
}

bool MakeAbsolutePath(const char* path, std::string* absolute) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return false;
  full.resize(length);
  return WideToCp932(full, absolute);
}

bool IsPlainFile(const char* path) {
  std::wstring wide;
  return WidePath(path, &wide) && IsPlainFileAttributes(::GetFileAttributesW(wide.c_str()));
}

bool GetOwnPlainFileFacts(const char* path, FileFacts* facts) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!WidePath(path, &wide) ||
      !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  // The attributes of the name itself: a link is a reparse point, never
  // followed here.
  if (!IsPlainFileAttributes(data.dwFileAttributes) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  facts->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts->write_time = FileTimeValue(data.ftLastWriteTime);
  return true;
}

bool IsFolder(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(const char* path) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

// The volume and file index of the folder `path`; false when it names no
// folder.
bool FolderIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  std::wstring wide;
  if (!WidePath(path, &wide)) return false;
  // Opening a folder takes FILE_FLAG_BACKUP_SEMANTICS; no access is asked
  // for, so nothing stands in anyone's way.
  HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, info) != 0;
  ::CloseHandle(handle);
  return known && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool SameFolder(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION info_a;
  BY_HANDLE_FILE_INFORMATION info_b;
  return FolderIdentity(a, &info_a) && FolderIdentity(b, &info_b) &&
         info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
         info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
         info_a.nFileIndexLow == info_b.nFileIndexLow;
}

namespace {

// Sorts a name found in the folder into the listing: a CP932 name that
// matches `pattern`, or a name with no exact CP932 form (kept as UTF-8,
// judged by its UTF-8 bytes, as the POSIX backend keeps and judges it).
void AddFoundName(const WIN32_FIND_DATAW& found, const std::string& pattern,
                  FolderListing* listing) {
  std::wstring wide = found.cFileName;
  if (wide == L"." || wide == L"..") return;
  if (!IsPlainFileAttributes(found.dwFileAttributes)) return;  // folders are skipped
  std::string name;
  if (WideToCp932(wide, &name)) {
    if (MatchesWildcard(name, pattern)) listing->names.push_back(name);
    return;
  }
  std::string utf8;
  if (!WideToUtf8(wide, &utf8)) {
    // Not even UTF-16 (an unpaired surrogate): ASCII kept, the rest "?".
    utf8.clear();
    for (wchar_t c : wide) utf8 += c < 0x80 ? static_cast<char>(c) : '?';
  }
  if (MatchesWildcard(utf8, pattern)) listing->unconvertible.push_back(utf8);
}

}  // namespace

FolderListing ListFolder(const char* search_path, ListingOrder order) {
  FolderListing listing;
  std::string whole = search_path ? search_path : "";
  // The pattern follows the last separator; the folder keeps its own.
  size_t cut = ToSlashSeparators(whole).rfind('/');
  std::string folder = cut == std::string::npos ? std::string() : whole.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? whole : whole.substr(cut + 1);
  std::wstring wide_folder;
  if (!Cp932ToWide(folder, &wide_folder)) return listing;

  WIN32_FIND_DATAW found;
  // A plain name is looked up directly, as on POSIX; the system's own answer
  // gives the name as it is stored, in its own letter case.
  std::wstring wide_pattern;
  if (pattern.find_first_of("*?") == std::string::npos && !pattern.empty() &&
      Cp932ToWide(pattern, &wide_pattern)) {
    HANDLE one = ::FindFirstFileW((wide_folder + wide_pattern).c_str(), &found);
    if (one != INVALID_HANDLE_VALUE) {
      ::FindClose(one);
      std::string name;
      // A match through a short 8.3 name is not a match of the pattern.
      if (IsPlainFileAttributes(found.dwFileAttributes) && WideToCp932(found.cFileName, &name) &&
          MatchesWildcard(name, pattern)) {
        listing.names.push_back(name);
        return listing;
      }
    }
  }

  // Every name is read and matched here, not by the system: its matching
  // also matches the short 8.3 names ("*.wav" would find "a.wave").
  HANDLE scan = ::FindFirstFileW((wide_folder + L"*").c_str(), &found);
  if (scan == INVALID_HANDLE_VALUE) return listing;
  do {
    AddFoundName(found, pattern, &listing);
  } while (::FindNextFileW(scan, &found));
  ::FindClose(scan);
  if (order == ListingOrder::kAsFound) return listing;
  SortInListingOrder(&listing.names);
  std::sort(listing.unconvertible.begin(), listing.unconvertible.end());
  return listing;
}

std::string LastSystemErrorText() {
  DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
    wide.pop_back();
  }
  std::string out;
  if (wide.empty() || !WideToCp932(wide, &out)) {
    out = "Windows error " + std::to_string(static_cast<unsigned long>(code));
  }
  return out;
}

DirectCopyResult CopyFileData(FileHandle from, FileHandle to, uint32_t size, uint32_t* done) {
  // Windows copies whole files, not ranges between open handles.
  (void)from;
  (void)to;
  (void)size;
  *done = 0;
  return DirectCopyResult::kUnsupported;
}

}  // namespace platform
