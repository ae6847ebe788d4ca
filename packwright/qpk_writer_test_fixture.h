#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive_linker_interface.h"
#include "packwright/qpk_writer.h"
#include "testing/test_support.h"

namespace {

// 2020-01-01 00:00:00.5 UTC as a Windows file time, in its two halves.
constexpr int64_t kSourceSeconds = 1577836800;
constexpr int32_t kSourceNanoseconds = 500000000;
constexpr uint32_t kSourceTimeLow = 0x69514B40;
constexpr uint32_t kSourceTimeHigh = 0x01D5C036;

inline std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}
// `size` bytes that differ from file to file and from zero fill.
inline std::string Content(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(1 + (i * 7 + seed) % 251);
  return out;
}
// The 3-byte sector number at byte `at` of `volume`.
inline uint32_t SectorAt(const std::string& volume, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(volume.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Records what the writer reports and can cancel or change files at the
// exact points where the writer asks or tells.
class RecordingHost : public CQpkWorkerHost {
 public:
  bool TestCancel() override {
    bool cancel = cancel_pending;
    cancel_pending = false;
    return cancel;
  }
  void SetCurrentVolume(const std::string& name) override {
    volumes.push_back(name);
    if (on_volume) on_volume(name);
  }
  void SetCurrentFile(const std::string& path) override {
    files.push_back(path);
    if (path == cancel_while_copying) cancel_pending = true;
    if (on_file) on_file(path);
  }
  void SetProgress(int32_t percent) override { progress.push_back(percent); }

  bool cancel_pending = false;
  // The cancel arrives while this file is being copied.
  std::string cancel_while_copying;
  // Runs after the tables are built, just before a volume file is created.
  std::function<void(const std::string&)> on_volume;
  // Runs when a source is named current: once it is open, before its bytes
  // are read.
  std::function<void(const std::string&)> on_file;
  std::vector<std::string> volumes;
  std::vector<std::string> files;
  std::vector<int32_t> progress;
};

// Each test works in a fresh current folder, with relative paths as the
// program uses them.
class QpkWriterTest : public ::testing::Test {
 protected:
  // A source at `utf8_path` (relative, or absolute elsewhere), with the
  // fixed last-write time.
  void Source(const std::string& utf8_path, const std::string& bytes) {
    FILE* f = test_support::OpenSystemFile(utf8_path, "wb");
    ASSERT_NE(f, nullptr) << utf8_path;
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(fclose(f), 0);
    ASSERT_TRUE(test_support::SetModificationTime(utf8_path, kSourceSeconds, kSourceNanoseconds));
  }
  void Register(int32_t volume, int32_t link, const std::string& path) {
    ASSERT_TRUE(registry_.Register(volume, link, path.c_str()));
  }
  // Registers `count` one-sector sources "f<link>.wav" in `volume`.
  void RegisterSmall(int32_t volume, int32_t first_link, int count) {
    for (int i = 0; i < count; ++i) {
      std::string name = "f" + std::to_string(first_link + i) + ".wav";
      Source(name, Content(10, i));
      Register(volume, first_link + i, name);
    }
  }
  int32_t Link() { return WriteQpkVolumes(registry_, "snd", host_, placement_); }
  std::string Volume(char letter) { return folder_.Read(std::string("snd") + letter + ".qpk"); }
  // The names in the folder that end in ".qpk", sorted.
  std::vector<std::string> VolumeFiles() {
    std::vector<std::string> names;
    for (const test_support::FolderEntry& e : test_support::ListEntries(".")) {
      const std::string& name = e.name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qpk") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every name in the folder, sorted.
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const test_support::FolderEntry& e : test_support::ListEntries(".")) {
      const std::string& name = e.name;
      if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The names of FolderNames that are not sources ("*.wav").
  std::vector<std::string> NonSourceNames() {
    std::vector<std::string> names;
    for (const std::string& name : FolderNames()) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) names.push_back(name);
    }
    return names;
  }

  test_support::TempFolder folder_;
  test_support::ScopedCurrentFolder current_{folder_.path()};
  CQpkRegistry registry_;
  RecordingHost host_;
  QpkSetPlacement placement_;
};

// An entry header as the format lays it out, for a name of up to 15 bytes.
inline std::string Header32(uint32_t data_size, const std::string& name) {
  std::string h = Le32(32) + Le32(data_size) + Le32(kSourceTimeLow) + Le32(kSourceTimeHigh) + name;
  h.resize(32, '\0');
  return h;
}

}  // namespace
