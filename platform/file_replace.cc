#include <new>
#include <string>

#include "platform/file_system.h"

namespace platform {
namespace {

// The temporary file is the target's name with this added.
const char kTemporarySuffix[] = ".tmp";

}  // namespace

ReplaceResult ReplaceFileContents(const char* path, const void* data, uint32_t size,
                                  std::string* temporary_path) {
  std::string temporary;
  try {
    temporary = std::string(path) + kTemporarySuffix;
    if (temporary_path != nullptr) *temporary_path = temporary;
  } catch (const std::bad_alloc&) {
    return ReplaceResult::kNotCreated;  // no room for the temporary file's name
  }
  FileHandle file = CreateFileForWrite(temporary.c_str());
  if (file == kInvalidFile) return ReplaceResult::kNotCreated;
  const bool written = size == 0 || WriteFile(file, data, size);
  CloseFile(file);
  if (!written) {
    RemoveFile(temporary.c_str());
    return ReplaceResult::kWriteFailed;
  }
  if (!RenameFile(temporary.c_str(), path)) {
    RemoveFile(temporary.c_str());
    return ReplaceResult::kNotRenamed;
  }
  return ReplaceResult::kReplaced;
}

}  // namespace platform
