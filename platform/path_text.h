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

}  // namespace platform
