#pragma once

#include <cstdint>

// How many bytes a QPK volume takes: 256-byte sectors, every area but the
// 16-byte footer filled up to whole sectors, and sector numbers of 3 bytes,
// which bound the volume. Header-only, so that Packwright lays its volumes
// out by this rule and refuses one beyond the bound, and the program's check
// adds up the volumes of "wav" rows by the same rule before anything is
// encoded or written.

constexpr uint64_t kArchiveSectorSize = 256;
constexpr uint64_t kArchiveFooterSize = 16;
// The largest sector number 3 bytes hold.
constexpr uint64_t kArchiveLastSector = 0xFFFFFF;
// The largest volume: its footer at the last sector a pointer can name.
// 4294967056 bytes, 240 short of 4 GiB.
constexpr uint64_t kArchiveVolumeBytes =
    kArchiveLastSector * kArchiveSectorSize + kArchiveFooterSize;

// `x` rounded up to the next multiple of `m` (x itself when it is one).
constexpr uint64_t ArchiveRoundUp(uint64_t x, uint64_t m) { return (x + m - 1) / m * m; }

// Pointer table of a volume with `entries` entries: n + 2 records, whole sectors.
constexpr uint64_t ArchivePointerTableSize(uint64_t entries) {
  return ArchiveRoundUp(3 * (entries + 2), kArchiveSectorSize);
}
// Link map for link numbers 1 to `highest_link`, whole sectors.
constexpr uint64_t ArchiveLinkMapSize(uint64_t highest_link) {
  return ArchiveRoundUp(3 * highest_link, kArchiveSectorSize);
}
// Header of an entry whose file name has `name_length` bytes: 16 bytes of
// sizes and time, then the name with at least one zero, in 16-byte steps.
constexpr uint64_t ArchiveHeaderSize(uint64_t name_length) {
  return 16 + ArchiveRoundUp(name_length + 1, 16);
}
// An entry of header size `header_size` and `data_size` bytes of data,
// filled up to whole sectors.
constexpr uint64_t ArchiveEntrySize(uint64_t header_size, uint64_t data_size) {
  return ArchiveRoundUp(header_size + data_size, kArchiveSectorSize);
}

// The file of a volume that holds `entries` entries (at least 1) taking
// `entry_bytes` together (their ArchiveEntrySize added up), in a link whose
// highest link number is `highest_link`: pointer table, link map, entries,
// footer.
constexpr uint64_t ArchiveVolumeSize(uint64_t entries, uint64_t entry_bytes,
                                     uint64_t highest_link) {
  return ArchivePointerTableSize(entries) + ArchiveLinkMapSize(highest_link) + entry_bytes +
         kArchiveFooterSize;
}
// True when a volume of `volume_size` bytes can be written: its footer's
// sector, the largest it names, fits 3 bytes.
constexpr bool ArchiveVolumeFits(uint64_t volume_size) {
  return volume_size <= kArchiveVolumeBytes;
}
