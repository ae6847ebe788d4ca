#pragma once

// Helpers shared by the program's tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text_encoding.h"

namespace test_support {

// What ErrorBox writes to standard error for a CP932 message.
inline std::string Notice(const std::string& cp932_message) {
  return "[sonBinder] " + platform::Cp932ToUtf8ForDisplay(cp932_message) + "\n";
}

// A fresh folder under /tmp, removed with the object. `path()` ends in '/'.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/sonbinder_test_XXXXXX";
    char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = std::string(made ? made : "/tmp") + "/";
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

  // Writes `bytes` to the file at `relative_utf8` (a system path).
  void Write(const std::string& relative_utf8, const std::string& bytes) const {
    FILE* f = std::fopen((path_ + relative_utf8).c_str(), "wb");
    ASSERT_NE(f, nullptr) << relative_utf8;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& relative_utf8) const {
    std::string out;
    FILE* f = std::fopen((path_ + relative_utf8).c_str(), "rb");
    if (f == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

 private:
  std::string path_;
};

}  // namespace test_support
