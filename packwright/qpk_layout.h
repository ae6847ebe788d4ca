#pragma once

#include <cstddef>
#include <cstdint>

#include "archive_linker_interface.h"

// The byte layout of a QPK volume: 256-byte sectors, 3-byte little-endian
// sector numbers, entry headers and the 16-byte "NL" footer.
namespace qpk {

constexpr uint32_t kSectorSize = 256;
constexpr uint32_t kFooterSize = 16;
// The bounds the linker interface states: volumes, link numbers, and the
// entries of one volume (counted in 16 bits).
constexpr int32_t kVolumeCount = kArchiveVolumeCount;
constexpr int32_t kHighestLinkNumber = kArchiveHighestLink;
constexpr int32_t kMostVolumeEntries = kArchiveVolumeFiles;
// The largest sector number that 3 bytes hold.
constexpr uint64_t kLastSector = 0xFFFFFF;

// `x` rounded up to the next multiple of `m` (x itself when it is one).
constexpr uint64_t RoundUp(uint64_t x, uint64_t m) { return (x + m - 1) / m * m; }

// Pointer table of a volume with `entries` entries: n + 2 records, whole sectors.
constexpr uint64_t PointerTableSize(uint64_t entries) {
  return RoundUp(3 * (entries + 2), kSectorSize);
}
// Link map for link numbers 1 to `highest_link`, whole sectors.
constexpr uint64_t LinkMapSize(uint64_t highest_link) {
  return RoundUp(3 * highest_link, kSectorSize);
}
// Header of an entry whose file name has `name_length` bytes: 16 bytes of
// sizes and time, then the name with at least one zero, in 16-byte steps.
constexpr uint64_t HeaderSize(uint64_t name_length) { return 16 + RoundUp(name_length + 1, 16); }
// Zero bytes behind an entry of header size `h` and data size `s`.
constexpr uint64_t FillSize(uint64_t h, uint64_t s) { return RoundUp(h + s, kSectorSize) - h - s; }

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
