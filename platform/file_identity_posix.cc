/*
 * Reads a file's identity from a stat structure, without opening the file. A folder is opened once
 * as a descriptor and names are looked up relative to it; when that open or the name's conversion
 * fails, the lookups go by the folder's text followed by the name instead. Both ways accept
 * regular files only.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

bool IdentityOf(const struct stat& st, FileIdentity* identity) {
  if (!S_ISREG(st.st_mode)) return false;
  identity->size = static_cast<uint64_t>(st.st_size);
  // The same arithmetic as the file system's last-write times.
  const int64_t ticks =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000LL + st.st_mtim.tv_nsec / 100;
  identity->write_time = kUnixEpochAsFileTime + static_cast<uint64_t>(ticks);
  identity->modified_ns = Nanoseconds(st.st_mtim);
  identity->changed_ns = Nanoseconds(st.st_ctim);
  identity->file_id = static_cast<uint64_t>(st.st_ino);
  identity->device = static_cast<uint64_t>(st.st_dev);
  return true;
}

}  // namespace

FolderLookup::FolderLookup(const std::string& folder) : prefix_(folder) {
  std::string system_folder;
  if (folder.empty()) {
    // AT_FDCWD is negative but not -1, so lookups use it as a folder while the destructor does not
    // close it.
    folder_ = AT_FDCWD;
  } else if (Cp932ToUtf8(ToSlashSeparators(folder), &system_folder)) {
    // O_PATH gives a descriptor good for lookups without needing read permission on the folder.
    const int fd = ::open(system_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) folder_ = fd;
  }
}

FolderLookup::~FolderLookup() {
  if (folder_ >= 0) ::close(static_cast<int>(folder_));
}

bool FolderLookup::Look(const char* name, FileIdentity* identity) const {
  if (folder_ == -1) return GetFileIdentity((prefix_ + name).c_str(), identity);
  std::string system_name;
  // A slash would lead the lookup into another folder, and a leading one would make the system
  // ignore the descriptor altogether.
  if (!Cp932ToUtf8(name, &system_name) || system_name.find('/') != std::string::npos) {
    return false;
  }
  struct stat st;
  return ::fstatat(static_cast<int>(folder_), system_name.c_str(), &st, 0) == 0 &&
         IdentityOf(st, identity);
}

bool FolderLookup::LookOwnPlain(const char* name, uint64_t* size, uint64_t* write_time) const {
  FileFacts facts;
  if (folder_ == -1) {
    if (!GetOwnPlainFileFacts((prefix_ + name).c_str(), &facts)) return false;
    *size = facts.size;
    *write_time = facts.write_time;
    return true;
  }
  std::string system_name;
  if (!Cp932ToUtf8(name, &system_name) || system_name.find('/') != std::string::npos) {
    return false;
  }
  struct stat st;
  FileIdentity identity;
  // AT_SYMLINK_NOFOLLOW makes a link show as itself, which IdentityOf then refuses as no regular
  // file; Look passes 0 and follows it.
  if (::fstatat(static_cast<int>(folder_), system_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !IdentityOf(st, &identity)) {
    return false;
  }
  *size = identity.size;
  *write_time = identity.write_time;
  return true;
}

bool GetFileIdentity(const char* path, FileIdentity* identity) {
  std::string system_path;
  if (path == nullptr || !Cp932ToUtf8(ToSlashSeparators(path), &system_path)) return false;
  struct stat st;
  return ::stat(system_path.c_str(), &st) == 0 && IdentityOf(st, identity);
}

uint64_t FileTimeNow() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpochAsFileTime +
         static_cast<uint64_t>(static_cast<int64_t>(now.tv_sec) * 10000000LL + now.tv_nsec / 100);
}

}  // namespace platform
