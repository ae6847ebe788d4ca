#include "packwright/qpk_standing.h"

#include <cstring>
#include <new>

#include "little_endian.h"
#include "platform/file_system.h"
#include "platform/source_date_epoch.h"

namespace {

// Headers at most this far apart are read in one read, which takes at
// most this many bytes: copying up to about 2 KiB of data between them
// costs less than another read, while copying the data of entries of a few
// KiB each (a volume of short sounds: about 1 ms per 4 MiB, measured) costs
// more than a read per header. A span stays small however large the
// volume.
constexpr uint64_t kGapBytes = 2 * 1024;
constexpr uint64_t kSpanBytes = 1024 * 1024;

// Reads `size` bytes at `offset` and compares them with `expected`.
bool SameBytesAt(platform::FileHandle file, uint64_t offset, const uint8_t* expected, size_t size,
                 std::vector<uint8_t>& scratch) {
  if (size == 0) return true;
  if (scratch.size() < size) scratch.resize(size);
  uint32_t done = 0;
  return platform::ReadFileAt(file, offset, scratch.data(), static_cast<uint32_t>(size), &done) &&
         done == size && std::memcmp(scratch.data(), expected, size) == 0;
}

uint32_t SectorAt(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16); }

bool Compare(CQpkRegistry& registry, int32_t v, platform::FileHandle file,
             const std::vector<uint8_t>& link_map) {
  const CQpkVolume& volume = registry.volume(v);
  const std::vector<uint8_t>& table = volume.pointer_table;
  const size_t n = volume.entries.size();
  const uint64_t footer_at =
      static_cast<uint64_t>(SectorAt(&table[3 * (n + 1)])) * qpk::kSectorSize;
  platform::FileFacts facts;
  if (!platform::GetFileFacts(file, &facts) || facts.size != footer_at + qpk::kFooterSize ||
      !platform::IsWithinSourceDateEpoch(facts.write_time)) {
    return false;
  }
  std::vector<uint8_t> scratch;
  // The pointer table and the link map, which lie back to back.
  std::vector<uint8_t> tables(table);
  tables.insert(tables.end(), link_map.begin(), link_map.end());
  if (!SameBytesAt(file, 0, tables.data(), tables.size(), scratch)) return false;
  // The entry headers lie one per entry, each in front of its data: those
  // of entries close together are read in one read of the span that holds
  // them (up to kSpanBytes), so that a volume of small entries costs a few
  // reads rather than one per entry. A large entry's data is skipped.
  std::vector<uint8_t> span;
  size_t k = 1;
  while (k <= n) {
    const uint64_t first = static_cast<uint64_t>(SectorAt(&table[3 * k])) * qpk::kSectorSize;
    size_t last = k;
    uint64_t end = first + volume.entries[k - 1].header.size();
    while (last < n) {
      const uint64_t next =
          static_cast<uint64_t>(SectorAt(&table[3 * (last + 1)])) * qpk::kSectorSize;
      const uint64_t next_end = next + volume.entries[last].header.size();
      if (next < end || next - end > kGapBytes || next_end - first > kSpanBytes) break;
      ++last;
      end = next_end;
    }
    span.resize(static_cast<size_t>(end - first));
    uint32_t done = 0;
    if (!platform::ReadFileAt(file, first, span.data(), static_cast<uint32_t>(span.size()),
                              &done) ||
        done != span.size()) {
      return false;
    }
    for (; k <= last; ++k) {
      const std::vector<uint8_t>& header = volume.entries[k - 1].header;
      const uint64_t at = static_cast<uint64_t>(SectorAt(&table[3 * k])) * qpk::kSectorSize;
      if (std::memcmp(span.data() + (at - first), header.data(), header.size()) != 0) return false;
    }
  }
  uint8_t footer[qpk::kFooterSize];
  qpk::BuildFooter(footer, v, static_cast<uint32_t>(n));
  return SameBytesAt(file, footer_at, footer, sizeof(footer), scratch);
}

}  // namespace

std::vector<uint8_t> QpkLinkMapBytes(CQpkRegistry& registry) {
  const int32_t highest_link = registry.highest_link();
  std::vector<uint8_t> bytes(qpk::LinkMapSize(highest_link), 0);
  const std::vector<QpkLinkPair>& pairs = registry.link_map();
  for (int32_t link = 1; link <= highest_link; ++link) {
    uint8_t* record = bytes.data() + 3 * (link - 1);
    record[0] = static_cast<uint8_t>(pairs[link].volume);
    WriteLe16(record + 1, static_cast<uint16_t>(pairs[link].index & 0xFFFF));
  }
  return bytes;
}

bool QpkStandingVolumeIsCurrent(CQpkRegistry& registry, int32_t v, const std::string& file_name,
                                const std::vector<uint8_t>& link_map) {
  if (registry.volume(v).entries.empty()) return false;
  platform::FileHandle file = platform::OpenFileForRead(file_name.c_str());
  if (file == platform::kInvalidFile) return false;
  bool current = false;
  try {
    current = Compare(registry, v, file, link_map);
  } catch (const std::bad_alloc&) {
    current = false;  // written again, which needs no comparison
  }
  platform::CloseFile(file);
  return current;
}
