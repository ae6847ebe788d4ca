#pragma once

#include <string>

// Neutral helpers for CP932 path text, shared by every backend.
namespace platform {

// Every separator ('\' that is not the second byte of a double-byte
// character, and '/') becomes '/'.
std::string ToSlashSeparators(const std::string& cp932_path);

// The folder part of `cp932_path`, with '/' separators and its last
// separator: "" for a bare name.
std::string FolderOfPath(const std::string& cp932_path);
// `cp932_path` up to its last '.' that is not the second byte of a
// double-byte character, followed by `extension`; the whole path followed
// by `extension` when it has no such dot. The dot is looked for in the
// whole path, folder names included ("a.b.c" -> "a.b" + extension,
// "set.old\table" -> "set" + extension).
std::string ReplaceLastExtension(const std::string& cp932_path, const std::string& extension);

}  // namespace platform
