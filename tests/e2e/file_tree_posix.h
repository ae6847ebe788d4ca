#pragma once

// The files under a folder with their bytes and last-write times, for the
// tests that compare what runs leave. POSIX only: included by the
// *_posix_test.cc files alone.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

#include "testing/test_support.h"
#include "tests/e2e/expected_output.h"

namespace e2e {

struct FileState {
  std::string bytes;
  uint64_t time = 0;  // a Windows file time
  bool operator==(const FileState& other) const {
    return bytes == other.bytes && time == other.time;
  }
};
// Path relative to the folder ('/' between folders) -> the file.
using FileTree = std::map<std::string, FileState>;

// Adds every file under root + rel (rel empty or ending in '/') to *out.
inline void Snapshot(const std::string& root, const std::string& rel, FileTree* out) {
  DIR* dir = opendir((root + rel).c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = root + rel + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Snapshot(root, rel + name + "/", out);
    } else {
      (*out)[rel + name] = {test_support::ReadWholeFile(path), FileTime(path)};
    }
  }
  closedir(dir);
}

}  // namespace e2e
