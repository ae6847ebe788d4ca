#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file_system.h"
#include "platform/path_limit.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "platform/wildcard.h"

namespace platform {
namespace {

// CP932 path to the UTF-8, '/'-separated path the system takes. A path that
// has no UTF-8 form cannot name any file here.
bool SystemPath(const char* path, std::string* out) {
  if (path == nullptr) return false;
  return Cp932ToUtf8(ToSlashSeparators(path), out);
}

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// The last modification time of `st` as a Windows file time.
uint64_t FileTimeOf(const struct stat& st) {
  int64_t seconds = st.st_mtim.tv_sec;
  int64_t nanos = st.st_mtim.tv_nsec;
  int64_t ticks = seconds * 10000000LL + nanos / 100;
  return kUnixEpochAsFileTime + static_cast<uint64_t>(ticks);
}

// The times futimens and utimensat take to set the last modification time
// to `file_time` (a Windows file time) and leave the last access time.
void WriteTimeOnly(uint64_t file_time, struct timespec times[2]) {
  // Times before 1970 are negative seconds with a positive remainder.
  const int64_t ticks = static_cast<int64_t>(file_time - kUnixEpochAsFileTime);
  int64_t seconds = ticks / 10000000;
  int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    seconds -= 1;
  }
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(rest * 100);
}

}  // namespace

FileHandle OpenFileForRead(const char* path) { return OpenFileForRead(path, nullptr); }

FileHandle OpenFileForRead(const char* path, FileFacts* facts) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return kInvalidFile;
  // O_NONBLOCK: a FIFO or device of that name must not hang the open; only
  // a regular file is accepted. The flag has no effect on the reads of a
  // regular file, so it is left set: clearing it would cost two more system
  // calls for every file a run reads.
  int fd = ::open(system_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    NoteFailedPath(path);
    return kInvalidFile;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kInvalidFile;
  }
  if (facts != nullptr) {
    facts->size = static_cast<uint64_t>(st.st_size);
    facts->write_time = FileTimeOf(st);
  }
  return fd;
}

bool GetReadableFileFacts(const char* path, FileFacts* facts) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  struct stat st;
  if (::stat(system_path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // Permission to read, as the open would judge it (the effective ids).
  if (::faccessat(AT_FDCWD, system_path.c_str(), R_OK, AT_EACCESS) != 0) return false;
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->write_time = FileTimeOf(st);
  return true;
}

FileHandle CreateFileForWrite(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return kInvalidFile;
  int fd = ::open(system_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    NoteFailedPath(path);
    return kInvalidFile;
  }
  return fd;
}

void CloseFile(FileHandle file) {
  if (file != kInvalidFile) ::close(Descriptor(file));
}

bool GetFileSize(FileHandle file, uint64_t* size) {
  struct stat st;
  if (file == kInvalidFile || ::fstat(Descriptor(file), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool GetFileFacts(FileHandle file, FileFacts* facts) {
  struct stat st;
  if (file == kInvalidFile || ::fstat(Descriptor(file), &st) != 0) return false;
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->write_time = FileTimeOf(st);
  return true;
}

bool GetFileWriteTime(FileHandle file, uint64_t* file_time) {
  struct stat st;
  if (file == kInvalidFile || ::fstat(Descriptor(file), &st) != 0) return false;
  *file_time = FileTimeOf(st);
  return true;
}

bool SetFileWriteTime(FileHandle file, uint64_t file_time) {
  if (file == kInvalidFile) return false;
  struct timespec times[2];
  WriteTimeOnly(file_time, times);
  return ::futimens(Descriptor(file), times) == 0;
}

bool SetPathWriteTime(const char* path, uint64_t file_time) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  struct timespec times[2];
  WriteTimeOnly(file_time, times);
  return ::utimensat(AT_FDCWD, system_path.c_str(), times, 0) == 0;
}

bool SeekFile(FileHandle file, uint64_t offset) {
  if (file == kInvalidFile) return false;
  off_t at = ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET);
  return at == static_cast<off_t>(offset);
}

bool ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (file == kInvalidFile) return false;
  char* out = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n = ::read(Descriptor(file), out + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  if (file == kInvalidFile) return false;
  char* out = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n =
        ::pread(Descriptor(file), out + *done, size - *done, static_cast<off_t>(offset + *done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    *done += static_cast<uint32_t>(n);
  }
  return true;
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t size) {
  if (file == kInvalidFile) return false;
  const char* in = static_cast<const char*>(buffer);
  uint32_t written = 0;
  while (written < size) {
    ssize_t n = ::write(Descriptor(file), in + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    written += static_cast<uint32_t>(n);
  }
  return true;
}

bool RemoveFile(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  if (::unlink(system_path.c_str()) == 0) return true;
  NoteFailedPath(path);
  return false;
}

bool RenameFile(const char* from, const char* to) {
  std::string a;
  std::string b;
  if (!SystemPath(from, &a) || !SystemPath(to, &b)) return false;
  if (::rename(a.c_str(), b.c_str()) == 0) return true;
  // The moved name: a temporary or backup, made from the name it takes.
  NoteFailedPath(from);
  return false;
}

bool IsReadOnlyFile(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  const int error = errno;
  struct stat facts;
  const bool read_only = ::lstat(system_path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) &&
                         (facts.st_mode & S_IWUSR) == 0;
  errno = error;
  return read_only;
}

FileFailure LastFileFailure() {
  switch (errno) {
    case EBUSY:
    case ETXTBSY:
      return FileFailure::kHeld;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileFailure::kDenied;
    default:
      return FileFailure::kOther;
  }
}

bool SyncFile(FileHandle file) {
  if (file == kInvalidFile) return false;
  while (::fsync(Descriptor(file)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool SyncFileAt(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  // fsync needs no write access; O_NONBLOCK keeps a FIFO planted at the
  // name from hanging the open.
  int fd = ::open(system_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool synced = SyncFile(fd);
  ::close(fd);
  return synced;
}

bool SyncFolder(const char* folder) {
  std::string system_path;
  if (folder == nullptr || !SystemPath(folder, &system_path)) return false;
  if (system_path.empty()) system_path = ".";
  int fd = ::open(system_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = SyncFile(fd);
  ::close(fd);
  return synced;
}

namespace {

// From this many files on, one syncfs costs less than a sync of each: each
// fsync of a file written since the last commit waits for a journal commit
// of its own.
constexpr size_t kSyncfsFrom = 4;

}  // namespace

bool SyncFilesTogether(const std::vector<std::string>& paths, const char* folder) {
#ifdef __linux__
  if (paths.size() >= kSyncfsFrom) {
    std::string system_path;
    if (folder != nullptr && SystemPath(folder, &system_path)) {
      if (system_path.empty()) system_path = ".";
      int fd = ::open(system_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        const bool synced = ::syncfs(fd) == 0;
        ::close(fd);
        if (synced) return true;
      }
    }
    // Otherwise file by file, as below.
  }
#endif
  bool synced = true;
  for (const std::string& path : paths) {
    if (!SyncFileAt(path.c_str()) && errno != ENOENT) synced = false;
  }
  return SyncFolder(folder) && synced;
}

bool MakeFolder(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  if (::mkdir(system_path.c_str(), 0777) == 0) return true;
  NoteFailedPath(path);
  return false;
}

bool ChangeCurrentFolder(const char* path) {
  std::string system_path;
  if (!SystemPath(path, &system_path)) return false;
  if (::chdir(system_path.c_str()) == 0) return true;
  NoteFailedPath(path);
  return false;
}

bool IsFolder(const char* path) {
  std::string system_path;
  struct stat st;
  return SystemPath(path, &system_path) && ::stat(system_path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool IsLink(const char* path) {
  std::string system_path;
  struct stat st;
  return SystemPath(path, &system_path) && ::lstat(system_path.c_str(), &st) == 0 &&
         S_ISLNK(st.st_mode);
}

namespace {

bool IsRegularFile(const std::string& system_path) {
  struct stat st;
  return ::stat(system_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name a listing gives: anything but a folder (or a link to one). Names
// that no open for reading takes (a dangling link, a link loop, a FIFO, a
// device) are listed too, so that the caller meets and reports them
// instead of leaving a sound out without a word.
bool IsListedEntry(const std::string& system_path) {
  struct stat st;
  if (::lstat(system_path.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return !S_ISDIR(st.st_mode);
  return ::stat(system_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

bool MakeAbsolutePath(const char* path, std::string* absolute) {
  if (path == nullptr) return false;
  if (path[0] == '/' || path[0] == '\\') {
    *absolute = path;
    return true;
  }
  std::string here;
  char buffer[4096];
  if (::getcwd(buffer, sizeof(buffer)) == nullptr || !SystemTextToCp932(buffer, &here)) {
    return false;
  }
  if (here.empty() || here.back() != '/') here += '/';
  *absolute = here + path;
  return true;
}

bool IsPlainFile(const char* path) {
  std::string system_path;
  return SystemPath(path, &system_path) && IsRegularFile(system_path);
}

bool GetOwnPlainFileFacts(const char* path, FileFacts* facts) {
  std::string system_path;
  struct stat st;
  if (!SystemPath(path, &system_path) || ::lstat(system_path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return false;
  }
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->write_time = FileTimeOf(st);
  return true;
}

bool SameFolder(const char* a, const char* b) {
  std::string path_a;
  std::string path_b;
  struct stat st_a;
  struct stat st_b;
  return SystemPath(a, &path_a) && SystemPath(b, &path_b) && ::stat(path_a.c_str(), &st_a) == 0 &&
         ::stat(path_b.c_str(), &st_b) == 0 && S_ISDIR(st_a.st_mode) && S_ISDIR(st_b.st_mode) &&
         st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

FolderListing ListFolder(const char* search_path, ListingOrder order) {
  FolderListing listing;
  std::string slashed = ToSlashSeparators(search_path ? search_path : "");
  size_t cut = slashed.rfind('/');
  std::string folder = cut == std::string::npos ? std::string() : slashed.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? slashed : slashed.substr(cut + 1);

  std::string system_folder;
  if (!Cp932ToUtf8(folder, &system_folder)) return listing;

  // A plain name is looked up directly: the encoder client asks for one
  // file per source, and scanning the folder each time would make a run
  // over thousands of files quadratic. Only when the exact name is missing
  // does the scan look for the same name in other letter case.
  if (pattern.find_first_of("*?") == std::string::npos) {
    std::string system_name;
    if (Cp932ToUtf8(pattern, &system_name) && !system_name.empty() &&
        IsListedEntry(system_folder + system_name)) {
      listing.names.push_back(pattern);
      return listing;
    }
  }

  DIR* dir = ::opendir(system_folder.empty() ? "." : system_folder.c_str());
  if (dir == nullptr) return listing;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string utf8_name = entry->d_name;
    if (utf8_name == "." || utf8_name == "..") continue;
    std::string name;
    bool convertible = SystemTextToCp932(utf8_name, &name);
    // An unconvertible name is judged by its UTF-8 bytes: patterns are ASCII
    // in practice.
    if (!MatchesWildcard(convertible ? name : utf8_name, pattern)) continue;
    // Folders are skipped. The entry's own type saves a look-up per file;
    // a link, or a file system that gives no type, is looked up by name.
    if (entry->d_type == DT_DIR) continue;
    if (entry->d_type != DT_REG && !IsListedEntry(system_folder + utf8_name)) continue;
    if (convertible) {
      listing.names.push_back(name);
    } else {
      listing.unconvertible.push_back(utf8_name);
    }
  }
  ::closedir(dir);
  if (order == ListingOrder::kAsFound) return listing;
  SortInListingOrder(&listing.names);
  std::sort(listing.unconvertible.begin(), listing.unconvertible.end());
  return listing;
}

std::string LastSystemErrorText() {
  std::string out;
  const char* text = std::strerror(errno);
  if (!Utf8ToCp932(text, &out)) out = EscapeNonAscii(text);
  return out;
}

DirectCopyResult CopyFileData(FileHandle from, FileHandle to, uint32_t size, uint32_t* done) {
  *done = 0;
  if (from == kInvalidFile || to == kInvalidFile) return DirectCopyResult::kFailed;
  while (*done < size) {
    ssize_t n =
        ::copy_file_range(Descriptor(from), nullptr, Descriptor(to), nullptr, size - *done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kernels and file systems that cannot copy between the two files
      // say so before copying anything.
      bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                         errno == EINVAL || errno == EBADF;
      if (*done == 0 && unsupported) return DirectCopyResult::kUnsupported;
      return DirectCopyResult::kFailed;
    }
    if (n == 0) break;
    *done += static_cast<uint32_t>(n);
  }
  return DirectCopyResult::kCopied;
}

}  // namespace platform
