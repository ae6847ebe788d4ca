#pragma once

// Helpers shared by the program's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "testing/test_system.h"

namespace test_support {

// What ErrorBox writes to standard error for a CP932 message.
inline std::string Notice(const std::string& cp932_message) {
  return "[sonBinder] " + platform::Cp932ToUtf8ForDisplay(cp932_message) + "\n";
}

// What ProblemDetail writes to standard error (where no window takes it)
// for a CP932 line.
inline std::string Detail(const std::string& cp932_line) {
  return platform::Cp932ToUtf8ForDisplay(cp932_line) + "\n";
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = OpenSystemFile(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& path) {
  FILE* f = OpenSystemFile(path, "rb");
  if (f == nullptr) return "<missing>";
  return ReadToEndAndClose(f);
}

inline bool Exists(const std::string& path) { return PathExists(path); }

// `path` with every '/' turned into '\\', as the command prompt and Explorer
// hand a Windows path over.
inline std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Bytes written as hexadecimal pairs, blanks ignored: "58 49 32 00".
inline std::string Hex(const char* pairs) {
  std::string bytes;
  std::string digits;
  for (const char* p = pairs; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\n') continue;
    digits += *p;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return bytes;
}

// Makes `folder` the current folder for the object's lifetime, so that a
// test uses relative paths as the program does.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder) {
    EXPECT_TRUE(GetWorkingFolder(&previous_));
    EXPECT_TRUE(SetWorkingFolder(folder)) << folder;
  }
  ~ScopedCurrentFolder() { EXPECT_TRUE(SetWorkingFolder(previous_)); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::string previous_;
};

// A fresh folder in the system's temporary folder, removed with the object.
// `path()` ends in '/'.
class TempFolder {
 public:
  TempFolder() : path_(MakeTemporaryFolder()) { EXPECT_FALSE(path_.empty()); }
  // Removes only a folder this object made.
  ~TempFolder() { RemoveTree(path_); }
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // The folder followed by `name`.
  std::string Path(const std::string& name) const { return path_ + name; }

  // Writes `bytes` to the file at `relative_utf8` (a system path).
  void Write(const std::string& relative_utf8, const std::string& bytes) const {
    FILE* f = OpenSystemFile(path_ + relative_utf8, "wb");
    ASSERT_NE(f, nullptr) << relative_utf8;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& relative_utf8) const {
    return ReadWholeFile(path_ + relative_utf8);
  }
  // The names in the sub-folder `relative_utf8` ("" for the folder itself),
  // sorted; files, folders and links alike.
  // The names in the folder, sorted, but for "sonBinder.facts": whether a
  // run writes it depends on how old the sources are when it starts (a
  // source changed within the run's second is not recorded), which a test
  // does not decide; the tests of the record read it by name.
  std::vector<std::string> Names(const std::string& relative_utf8 = "") const {
    std::vector<std::string> names;
    for (const FolderEntry& e : ListEntries(path_ + relative_utf8)) {
      if (e.name != "sonBinder.facts") names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace test_support
