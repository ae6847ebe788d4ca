#pragma once

#include <set>
#include <string>

// File names for extracted entries, in CP932.

// True when the stored name `name` can be a file directly inside the target
// folder: not empty, not "." or "..", and without a folder separator ('\'
// outside a double-byte character, or '/'), a drive colon or control bytes.
bool IsSafeFileName(const std::string& name);

// `name`, or when a name equal to it (ASCII letter case ignored, as Windows
// does) was handed out already, "stem (2).ext", "stem (3).ext" ... Every
// answer is remembered in `taken`.
std::string UniqueFileName(const std::string& name, std::set<std::string>* taken);
