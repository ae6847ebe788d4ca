#pragma once

#include <string>

#include "platform/file_system.h"

// Files written under a name of their own and put in place when complete.
// Names are CP932 paths as in file_system.h.
namespace platform {

enum class NewFileResult {
  kCreated,    // *file is open for writing on a new, empty file
  kNameTaken,  // something of that name exists (a file, a folder, a link)
  kFailed,     // the folder is missing or cannot be written, or another error
};
// Creates `path` as a new, empty file for writing. Succeeds only when
// nothing of that name exists: an existing file is never truncated and a
// link found at the name is never followed. Other runs cannot take the
// name while the file exists. Its last-write time can be read and set
// through the handle.
NewFileResult CreateNewFile(const char* path, FileHandle* file);

// Creates a new, empty file for writing in the folder of `final_path`,
// named `final_path` + "." + eight letters and digits chosen for this call
// + `extension` (for example "x.ogg.k3v9q0aa.tmp"), under the rules of
// CreateNewFile; a name found taken is replaced by another. On success
// answers the open file and puts its name in *temporary_path; on failure
// answers kInvalidFile and leaves *temporary_path empty. The caller renames
// the file into place (RenameFile) or removes it.
FileHandle CreateTemporaryFile(const char* final_path, const char* extension,
                               std::string* temporary_path);

// The name CreateTemporaryFile made `name` for: true when `name` is a
// non-empty final name + "." + eight of its letters and digits (lower-case
// ASCII letters, digits) + `extension`, byte for byte, and then
// *final_name is that final name. Any other name (another length, other
// letters, another extension) answers false.
bool FinalNameOfTemporary(const std::string& name, const std::string& extension,
                          std::string* final_name);

}  // namespace platform
