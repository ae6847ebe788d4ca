#include <string>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/source_date_epoch.h"
#include "platform/temporary_file.h"

namespace platform {

namespace {

ReplaceResult WriteTemporary(const char* path, const void* data, uint32_t size,
                             std::string* temporary_path, Durability durability) {
  // A name of its own beside the target, created anew: another run (or
  // another thread) cannot share it, and a link planted there is never
  // written through.
  FileHandle file = CreateTemporaryFile(path, ".tmp", temporary_path);
  if (file == kInvalidFile) return ReplaceResult::kNotCreated;
  // The bytes are on the disk before any name can lead to them.
  const bool written = (size == 0 || WriteFile(file, data, size)) &&
                       (durability == Durability::kLeftToCaller || SyncFile(file));
  CloseFile(file);
  if (!written) {
    RemoveFile(temporary_path->c_str());
    return ReplaceResult::kWriteFailed;
  }
  return ReplaceResult::kReplaced;
}

}  // namespace

ReplaceResult WriteReplacement(const char* path, const void* data, uint32_t size,
                               std::string* temporary_path, Durability durability) {
  return WriteTemporary(path, data, size, temporary_path, durability);
}

FileHandle BeginReplacement(const char* path, std::string* temporary_path) {
  FileHandle file = CreateTemporaryFile(path, ".tmp", temporary_path);
  if (file == kInvalidFile) temporary_path->clear();
  return file;
}

ReplaceResult EndReplacement(FileHandle file, bool written, std::string* temporary_path,
                             Durability durability) {
  if (file == kInvalidFile) {
    temporary_path->clear();
    return ReplaceResult::kNotCreated;
  }
  // The bytes are on the disk before any name can lead to them, unless the
  // caller syncs them where they are put.
  const bool complete = written && (durability == Durability::kLeftToCaller || SyncFile(file));
  CloseFile(file);
  if (!complete) {
    RemoveFile(temporary_path->c_str());
    temporary_path->clear();
    return ReplaceResult::kWriteFailed;
  }
  return ReplaceResult::kReplaced;
}

ReplaceResult FinishReplacement(const std::string& temporary_path, const char* path) {
  // Read-only is the user's word that the file stays (Windows would refuse
  // the rename; POSIX would make it): refused alike on both.
  if (IsReadOnlyFile(path)) {
    RemoveFile(temporary_path.c_str());
    return ReplaceResult::kReadOnly;
  }
  if (!RenameFile(temporary_path.c_str(), path)) {
    RemoveFile(temporary_path.c_str());
    return ReplaceResult::kNotRenamed;
  }
  return ReplaceResult::kReplaced;
}

void AbandonReplacement(const std::string& temporary_path) {
  if (!temporary_path.empty()) RemoveFile(temporary_path.c_str());
}

ReplaceResult ReplaceFileContents(const char* path, const void* data, uint32_t size,
                                  std::string* temporary_path, Durability durability) {
  if (IsReadOnlyFile(path)) return ReplaceResult::kReadOnly;  // nothing written
  std::string temporary;
  const ReplaceResult written = WriteTemporary(path, data, size, &temporary, durability);
  if (temporary_path != nullptr) *temporary_path = temporary;
  if (written != ReplaceResult::kReplaced) return written;
  if (durability == Durability::kLeftToCaller) return FinishReplacement(temporary, path);
  // Files renamed into this folder before (the Ogg files a timetable
  // names) are on the disk before this file does, and this one after.
  const std::string folder = FolderOfPath(path);
  SyncFolder(folder.c_str());
  const ReplaceResult replaced = FinishReplacement(temporary, path);
  if (replaced == ReplaceResult::kReplaced) SyncFolder(folder.c_str());
  return replaced;
}

ReplaceResult ReplaceRunFileContents(const char* path, const void* data, uint32_t size) {
  if (IsReadOnlyFile(path)) return ReplaceResult::kReadOnly;  // nothing written
  std::string temporary;
  ReplaceResult written = WriteReplacement(path, data, size, &temporary);
  if (written != ReplaceResult::kReplaced) return written;
  if (!ClampPathWriteTime(temporary.c_str())) {
    AbandonReplacement(temporary);
    return ReplaceResult::kWriteFailed;
  }
  return FinishReplacement(temporary, path);
}

}  // namespace platform
