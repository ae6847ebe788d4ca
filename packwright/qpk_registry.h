#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packwright/qpk_layout.h"
#include "platform/file_system.h"

// One registered file and what the worker learns and builds for it.
struct CQpkEntry {
  int32_t link = 0;
  std::string path;  // as registered, CP932, with its folders
  // Registered with the facts the caller examined: the worker takes them
  // instead of looking the file up.
  bool examined = false;
  platform::FileFacts examined_facts;
  uint32_t data_size = 0;
  uint64_t write_time = 0;  // Windows file time
  std::vector<uint8_t> header;
};

// The entries of one volume in registration order, and its pointer table.
struct CQpkVolume {
  std::vector<CQpkEntry> entries;
  std::vector<uint8_t> pointer_table;
  // What the last link did with it: ArchiveVolumeState.
  int32_t state = 0;
  // The bytes the last link laid out for it (ArchiveVolumeSize); 0 until
  // then, and for a volume without entries.
  uint64_t size = 0;
};

// Where a link number is stored: volume 1 to 26 and 1-based entry index;
// both 0 for a link number that nothing was registered under.
struct QpkLinkPair {
  int32_t volume = 0;
  int32_t index = 0;
};

// Everything registered with a linker, and the link map the worker builds.
class CQpkRegistry {
 public:
  // Records one file. False, recording nothing, for a volume outside 1 to
  // 26, a link number outside 1 to 65535, a volume that already holds 65535
  // entries (the format counts them in 16 bits), or when memory runs out.
  // With `examined`, the file is recorded with the size and time its caller
  // found it to have.
  bool Register(int32_t volume, int32_t link, const char* path,
                const platform::FileFacts* examined = nullptr);

  bool empty() const { return highest_link_ == 0; }
  int32_t highest_link() const { return highest_link_; }
  int32_t file_count() const { return file_count_; }
  // Volume `number` (1 to 26); only valid once something was registered.
  CQpkVolume& volume(int32_t number) { return volumes_[number - 1]; }
  std::vector<QpkLinkPair>& link_map() { return link_map_; }

 private:
  std::vector<CQpkVolume> volumes_;  // 26 once the first file is registered
  std::vector<QpkLinkPair> link_map_;
  int32_t highest_link_ = 0;
  int32_t file_count_ = 0;
};
