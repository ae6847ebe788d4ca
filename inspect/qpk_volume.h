#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/byte_source.h"

// What the inspector reads from one QPK volume file: the footer, the
// pointer table, the link map and the entry headers. Entry data stay in the
// file and are read through `source` when needed.

struct QpkStoredEntry {
  int32_t index = 0;         // 1-based, the record in the pointer table
  uint64_t offset = 0;       // byte where the entry (its header) begins
  uint64_t extent = 0;       // bytes up to the next entry or the footer
  uint32_t header_size = 0;  // h
  uint32_t data_size = 0;    // s
  uint64_t write_time = 0;   // Windows file time
  std::string name;          // the stored file name, CP932, without its zero
  // The header could be read and the data lie inside the entry's sectors:
  // the entry can be listed and its bytes read. A damaged entry is kept
  // (with readable false) so that indices stay those of the pointer table.
  bool readable = false;
  int32_t link = 0;  // the link number that the link map gives it; 0 for none

  uint64_t DataOffset() const { return offset + header_size; }
  uint32_t Sector() const { return static_cast<uint32_t>(offset / 256); }
};

struct QpkVolumeFile {
  std::string path;         // CP932, as given or as found beside it
  std::string display;      // the path for messages (UTF-8)
  int32_t name_volume = 0;  // 1 to 26 from the letter before ".qpk"; 0 for none
  int32_t volume = 0;       // the footer's volume number; 0 when unreadable
  uint64_t file_size = 0;
  uint64_t link_map_offset = 0;
  std::vector<unsigned char> link_map;  // M bytes, as stored
  std::vector<QpkStoredEntry> entries;
  std::unique_ptr<ByteSource> source;
};

// The letter of volume number `volume` (1 to 26), '?' for any other.
inline char VolumeLetter(int32_t volume) {
  return volume >= 1 && volume <= 26 ? static_cast<char>('A' + volume - 1) : '?';
}

// Reads the structure of `volume.source` into `volume`, adding one line to
// `problems` for everything that breaks the format (each naming the file
// and the byte offset). Answers false when the entries could not be located
// at all (footer or pointer table unusable); the volume then holds no
// entries. A true answer may still come with problems: damaged entries are
// kept with `readable` false.
bool ReadQpkVolume(QpkVolumeFile* volume, std::vector<std::string>* problems);
