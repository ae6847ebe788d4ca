#pragma once

#include <set>
#include <string>

#include "platform/file_system.h"

// File names for extracted entries, in CP932.

// True when the stored name `name` can be a file directly inside the target
// folder: not empty, not "." or "..", and without a folder separator ('\'
// outside a double-byte character, or '/'), a drive colon or control bytes.
bool IsSafeFileName(const std::string& name);

// Creates the file for the stored name `name` in the folder `prefix` (empty,
// or ending in a separator) as a new file: never an existing file opened,
// never a link followed. The file is named `name`, or "stem (2).ext",
// "stem (3).ext" ... when `name` was handed out already (ASCII letter case
// ignored, so that an extraction is numbered alike on every system) or
// when the system finds something of that name in the folder: a file from
// before, a link, or a name it takes for the same one (on Windows other
// letter case of any script, trailing dots or spaces). Every name handed
// out is remembered in `taken`. True with `*file` open for writing and
// `*path` its path; false when it cannot be created for another reason
// (LastSystemErrorText tells why, `*path` names the file).
bool CreateExtractedFile(const std::string& prefix, const std::string& name,
                         std::set<std::string>* taken, std::string* path,
                         platform::FileHandle* file);
