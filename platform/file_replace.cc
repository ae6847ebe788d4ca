#include <string>

#include "platform/file_system.h"
#include "platform/temporary_file.h"

namespace platform {

ReplaceResult ReplaceFileContents(const char* path, const void* data, uint32_t size,
                                  std::string* temporary_path) {
  // A name of its own beside the target, created anew: another run cannot
  // share it, and a link planted there is never written through.
  std::string temporary;
  FileHandle file = CreateTemporaryFile(path, ".tmp", &temporary);
  if (temporary_path != nullptr) *temporary_path = temporary;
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
