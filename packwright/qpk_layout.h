#pragma once

#include <cstddef>
#include <cstdint>

#include "archive_linker_interface.h"
#include "archive_volume_layout.h"

// The byte layout of a QPK volume: 256-byte sectors, 3-byte little-endian
// sector numbers, entry headers and the 16-byte "NL" footer.
namespace qpk {

// The sizes are the archive's own rule (archive_volume_layout.h), which the
// program's check adds volumes up by too.
constexpr uint32_t kSectorSize = static_cast<uint32_t>(kArchiveSectorSize);
constexpr uint32_t kFooterSize = static_cast<uint32_t>(kArchiveFooterSize);
// The bounds the linker interface states: volumes, link numbers, and the
// entries of one volume (counted in 16 bits).
constexpr int32_t kVolumeCount = kArchiveVolumeCount;
constexpr int32_t kHighestLinkNumber = kArchiveHighestLink;
constexpr int32_t kMostVolumeEntries = kArchiveVolumeFiles;

constexpr uint64_t RoundUp(uint64_t x, uint64_t m) { return ArchiveRoundUp(x, m); }
constexpr uint64_t PointerTableSize(uint64_t entries) { return ArchivePointerTableSize(entries); }
constexpr uint64_t LinkMapSize(uint64_t highest_link) { return ArchiveLinkMapSize(highest_link); }
constexpr uint64_t HeaderSize(uint64_t name_length) { return ArchiveHeaderSize(name_length); }
// Zero bytes behind an entry of header size `h` and data size `s`.
constexpr uint64_t FillSize(uint64_t h, uint64_t s) { return ArchiveEntrySize(h, s) - h - s; }

// Offset of the file name in `path`: behind the last backslash that is not
// the second byte of a double-byte CP932 character, or 0 when there is none.
size_t FileNameOffset(const char* path);

// A sector number: low 16 bits, then bits 16 to 23.
void PutSector(uint8_t* at, uint32_t sector);

// Fills `header` (HeaderSize(strlen(name)) bytes, zeroed by the caller).
void BuildEntryHeader(uint8_t* header, uint32_t header_size, uint32_t data_size,
                      uint64_t write_time, const char* name);
// Fills the 16-byte footer of volume `volume` holding `entries` entries.
void BuildFooter(uint8_t* footer, int32_t volume, uint32_t entries);

}  // namespace qpk
