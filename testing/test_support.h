#pragma once

// Helpers shared by the program's tests.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace test_support {

// What ErrorBox writes to standard error for a CP932 message.
inline std::string Notice(const std::string& cp932_message) {
  return "[sonBinder] " + platform::Cp932ToUtf8ForDisplay(cp932_message) + "\n";
}

// The whole contents of the file at `system_path`; empty when it is missing.
inline std::string ReadWholeFile(const std::string& system_path) {
  std::string out;
  FILE* f = std::fopen(system_path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

inline bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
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
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof(here)), nullptr);
    previous_ = here;
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~ScopedCurrentFolder() { EXPECT_EQ(chdir(previous_.c_str()), 0); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::string previous_;
};

// A fresh folder under /tmp, removed with the object. `path()` ends in '/'.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/sonbinder_test_XXXXXX";
    char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    if (made != nullptr) path_ = std::string(made) + "/";
  }
  // Removes only a folder this object made.
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // The folder followed by `name`.
  std::string Path(const std::string& name) const { return path_ + name; }

  // Writes `bytes` to the file at `relative_utf8` (a system path).
  void Write(const std::string& relative_utf8, const std::string& bytes) const {
    FILE* f = std::fopen((path_ + relative_utf8).c_str(), "wb");
    ASSERT_NE(f, nullptr) << relative_utf8;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& relative_utf8) const {
    return ReadWholeFile(path_ + relative_utf8);
  }
  // The names in the sub-folder `relative_utf8` ("" for the folder itself),
  // sorted; files, folders and links alike.
  std::vector<std::string> Names(const std::string& relative_utf8 = "") const {
    std::vector<std::string> names;
    DIR* dir = opendir((path_ + relative_utf8).c_str());
    if (dir == nullptr) return names;
    while (struct dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// What a run of the program gave.
struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The folder of the running test executable (bin/, where the program and
// the components are), ending in '/'.
inline std::string BinFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

// Runs the program with `args` in `cwd`, standard input from /dev/null,
// and collects its standard output and standard error.
// `program` defaults to the bin/sonbinder beside the test.
inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& cwd = "",
                             std::string program = "") {
  ProgramRun run;
  if (program.empty()) program = BinFolder() + "sonbinder";
  char out_name[] = "/tmp/sonbinder_out_XXXXXX";
  char err_name[] = "/tmp/sonbinder_err_XXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  pid_t pid = fork();
  if (pid == 0) {
    int in_fd = open("/dev/null", O_RDONLY);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto slurp = [](int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
  };
  run.out = slurp(out_fd);
  run.err = slurp(err_fd);
  unlink(out_name);
  unlink(err_name);
  return run;
}

}  // namespace test_support
