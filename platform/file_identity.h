#pragma once

#include <cstdint>
#include <string>

// What tells one version of a file from another without reading it: its
// size, its modification and change times, and which file of which volume
// it is. A file whose contents were written, that was touched, renamed over
// or copied in place (a copy is a new file, with a change time of its own)
// has other facts; the change time cannot be set back by a user.
namespace platform {

struct FileIdentity {
  uint64_t size = 0;
  // The last modification time as a Windows file time (as FileFacts has it).
  uint64_t write_time = 0;
  // The last modification and the last change of the file's status (POSIX
  // ctime; Windows ChangeTime), in nanoseconds since 1970-01-01 00:00 UTC
  // (Windows: in steps of 100 ns).
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t file_id = 0;  // POSIX inode number; Windows file index
  uint64_t device = 0;   // POSIX device; Windows volume serial number
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.size == b.size && a.write_time == b.write_time && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns && a.file_id == b.file_id && a.device == b.device;
}
inline bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }

// One folder, opened once, whose files are looked up by bare name (POSIX:
// relative to the folder's descriptor, so that the folder's own path is
// not walked again for every file). Nothing is reported.
class FolderLookup {
 public:
  // `folder`: CP932, ending in a separator, or empty for the current one.
  explicit FolderLookup(const std::string& folder);
  ~FolderLookup();
  FolderLookup(const FolderLookup&) = delete;
  FolderLookup& operator=(const FolderLookup&) = delete;

  // The identity of the plain file `name` (bare, CP932) of the folder, a
  // link followed as an open for reading follows it; false for anything
  // else (no such file, a folder, a device, a name without a system form).
  // The file is not opened for its contents.
  bool Look(const char* name, FileIdentity* identity) const;
  // The size and last write time of `name` (bare, CP932) when that name
  // itself is a plain file (a link is not followed), as GetOwnPlainFileFacts
  // gives them for the folder's path followed by the name; false otherwise.
  bool LookOwnPlain(const char* name, uint64_t* size, uint64_t* write_time) const;

 private:
  intptr_t folder_ = -1;
  std::string prefix_;
};

// The identity of the plain file `path` (CP932), as FolderLookup::Look.
bool GetFileIdentity(const char* path, FileIdentity* identity);

// The system's clock now, as a Windows file time: the clock file times are
// taken from.
uint64_t FileTimeNow();

}  // namespace platform
