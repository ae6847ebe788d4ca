// Feeds arbitrary registrations to the registry and builds the tables a
// link writes from them (link map, entry headers, pointer tables), then
// checks what every volume relies on: a refusal exactly when a volume's
// sectors would not fit 3 bytes, sectors that only grow, a footer sector
// right behind the last entry, the volume's size, and a link map that names the last
// registration of every link number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive_linker_interface.h"
#include "packwright/qpk_layout.h"
#include "packwright/qpk_registry.h"
#include "packwright/qpk_writer.h"

namespace {

// Reads `n` bytes as a little-endian number; missing bytes are 0.
uint32_t Take(const uint8_t*& data, size_t& size, size_t n) {
  uint32_t value = 0;
  for (size_t i = 0; i < n && size > 0; ++i, ++data, --size) value |= uint32_t{*data} << (8 * i);
  return value;
}

uint32_t SectorAt(const std::vector<uint8_t>& table, size_t record) {
  const uint8_t* p = table.data() + 3 * record;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQpkRegistry registry;
  // Each record: volume (1 byte, signed), link number (3 bytes), data size
  // (4 bytes), path length (1 byte) and the path's bytes.
  int records = 0;
  while (size > 0 && records++ < 4096) {
    const int32_t volume = static_cast<int8_t>(Take(data, size, 1));
    const int32_t link = static_cast<int32_t>(Take(data, size, 3)) - 0x100;
    const uint32_t data_size = Take(data, size, 4);
    const size_t length = std::min<size_t>(Take(data, size, 1), size);
    const std::string path(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    const bool valid =
        volume >= 1 && volume <= qpk::kVolumeCount && link >= 1 && link <= qpk::kHighestLinkNumber;
    const bool registered = registry.Register(volume, link, path.c_str());
    Check(registered == valid);
    // What the examination of the sources would have found.
    if (registered) registry.volume(volume).entries.back().data_size = data_size;
  }
  int32_t oversized = 0;
  const int32_t result = BuildQpkTables(registry, &oversized);
  if (registry.empty()) return 0;
  Check(result == kLinkOk || result == kLinkVolumeTooLarge);
  // Refused exactly when some volume's footer would begin at a sector that
  // 3 bytes cannot hold, and then the first such volume is named.
  int32_t first_oversized = 0;
  for (int32_t v = 1; v <= qpk::kVolumeCount && first_oversized == 0; ++v) {
    const CQpkVolume& volume = registry.volume(v);
    if (volume.entries.empty()) continue;
    uint64_t footer_at =
        qpk::PointerTableSize(volume.entries.size()) + qpk::LinkMapSize(registry.highest_link());
    for (const CQpkEntry& entry : volume.entries) {
      footer_at += qpk::RoundUp(entry.header.size() + entry.data_size, qpk::kSectorSize);
    }
    if (footer_at / qpk::kSectorSize > 0xFFFFFF) first_oversized = v;
  }
  Check((result == kLinkVolumeTooLarge) == (first_oversized != 0));
  if (result != kLinkOk) {
    Check(oversized == first_oversized);
    return 0;
  }

  const uint64_t link_map_size = qpk::LinkMapSize(registry.highest_link());
  for (int32_t v = 1; v <= qpk::kVolumeCount; ++v) {
    CQpkVolume& volume = registry.volume(v);
    const size_t n = volume.entries.size();
    if (n == 0) continue;
    Check(volume.pointer_table.size() == qpk::PointerTableSize(n));
    Check(SectorAt(volume.pointer_table, 0) * qpk::kSectorSize == volume.pointer_table.size());
    uint64_t offset = volume.pointer_table.size() + link_map_size;
    for (size_t k = 1; k <= n; ++k) {
      const CQpkEntry& entry = volume.entries[k - 1];
      Check(SectorAt(volume.pointer_table, k) * uint64_t{qpk::kSectorSize} == offset);
      // The header holds its own size, the data size and the name behind
      // the last separator, zero-terminated within the header.
      const char* name = entry.path.c_str() + qpk::FileNameOffset(entry.path.c_str());
      Check(entry.header.size() == qpk::HeaderSize(std::strlen(name)));
      Check(std::memcmp(entry.header.data() + 16, name, std::strlen(name) + 1) == 0);
      offset += qpk::RoundUp(entry.header.size() + entry.data_size, qpk::kSectorSize);
    }
    Check(SectorAt(volume.pointer_table, n + 1) * uint64_t{qpk::kSectorSize} == offset);
    Check(volume.size == offset + qpk::kFooterSize);
    // Each entry is where the link map says its link number lives, or a
    // later registration of the same number took it.
    for (size_t k = 1; k <= n; ++k) {
      const QpkLinkPair& pair = registry.link_map()[volume.entries[k - 1].link];
      Check(pair.volume >= v);
      if (pair.volume == v) Check(static_cast<size_t>(pair.index) >= k);
      Check(registry.volume(pair.volume).entries[pair.index - 1].link ==
            volume.entries[k - 1].link);
    }
  }
  return 0;
}
