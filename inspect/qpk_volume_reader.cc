/*
 * Reads one volume from its byte source and gathers what is wrong with it as text. Reading starts
 * at the end: the footer gives the entry count, the count gives the size of the pointer table at
 * byte 0, and the table bounds the link map and the entries behind it. Damage that leaves the
 * layout unknown ends the read with false; a smaller fault adds a line to the problem list and
 * reading goes on. The link map is only stored as raw bytes here, since its records may name
 * entries of other volumes.
 */
#include <cstring>

#include "inspect/display_text.h"
#include "inspect/qpk_volume.h"
#include "little_endian.h"
#include "packwright/qpk_layout.h"

namespace {

// No file name needs more: longer headers are taken for damage rather than
// read into memory.
constexpr uint32_t kMaxHeaderSize = 16 + 65536;

// Sector numbers take three bytes, low byte first: 02 01 00 is 2 + 256 = 258. The bytes become int
// before the shifts, and 24 bits fit there without reaching the sign.
uint32_t ReadSector(const unsigned char* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

// Sets *first_nonzero only when the answer is false. It is an index from the start of `bytes`, not
// from `from`, so callers can add it to the file offset of the buffer.
bool AllZero(const std::vector<unsigned char>& bytes, size_t from, size_t* first_nonzero) {
  for (size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != 0) {
      *first_nonzero = i;
      return false;
    }
  }
  return true;
}

// The constructor dereferences the volume's source, which must be set by then. References are
// kept, so the volume and the problem list must outlive the reader.
class VolumeReader {
 public:
  VolumeReader(QpkVolumeFile* volume, std::vector<std::string>* problems)
      : v_(*volume), source_(*volume->source), problems_(*problems) {}

  bool Read();

 private:
  void Problem(uint64_t offset, const std::string& text) {
    problems_.push_back(v_.display + ": byte " + std::to_string(offset) + ": " + text);
  }
  bool ReadFooter(uint32_t* entries);
  bool ReadPointerTable(uint32_t entries, std::vector<uint32_t>* sectors);
  void ReadEntry(QpkStoredEntry* entry);

  QpkVolumeFile& v_;
  ByteSource& source_;
  std::vector<std::string>& problems_;
};

// Gives false when there is no footer to go by or it counts no entries. A wrong version, length,
// volume number or tail is reported, and the count is used all the same.
bool VolumeReader::ReadFooter(uint32_t* entries) {
  const uint64_t size = v_.file_size;
  if (size < qpk::kFooterSize) {
    Problem(0, Format("the file is %llu bytes long, too short for the 16-byte footer",
                      static_cast<unsigned long long>(size)));
    return false;
  }
  const uint64_t at = size - qpk::kFooterSize;
  unsigned char f[qpk::kFooterSize];
  if (!source_.ReadAt(at, f, sizeof(f))) {
    Problem(at, "the footer cannot be read");
    return false;
  }
  if (f[0] != 'N' || f[1] != 'L') {
    Problem(at, Format("the last 16 bytes are no footer: they begin %02X %02X, not \"NL\"", f[0],
                       f[1]));
    return false;
  }
  if (ReadLe16(f + 2) != 1)
    Problem(at + 2, Format("the footer's version is %u, not 1", ReadLe16(f + 2)));
  if (ReadLe32(f + 4) != qpk::kFooterSize) {
    Problem(at + 4, Format("the footer's length is %u, not 16", ReadLe32(f + 4)));
  }
  // Out of range, the number stays at the 0 that ReadQpkVolume set, and QpkVolumeSet::FindVolume
  // then goes by the letter in the file name.
  if (f[8] >= 1 && f[8] <= qpk::kVolumeCount) {
    v_.volume = f[8];
  } else {
    Problem(at + 8, Format("the footer's volume number is %u, not 1 to 26", f[8]));
  }
  for (int i = 11; i < 16; ++i) {
    if (f[i] != 0) {
      Problem(at + i, "the footer's last five bytes are not zero");
      break;
    }
  }
  *entries = ReadLe16(f + 9);
  if (*entries == 0) {
    Problem(at + 9, "the footer counts no entries; a volume holds at least one");
    return false;
  }
  return true;
}

// Pointer k lies at byte 3 * k: pointer 0 names the link map, 1 to `entries` the entries, and
// entries + 1 the footer. With 4 entries that makes six pointers in 18 bytes, and the fill is
// checked from byte 18 on.
bool VolumeReader::ReadPointerTable(uint32_t entries, std::vector<uint32_t>* sectors) {
  const uint64_t table_size = qpk::PointerTableSize(entries);
  // Tested before the read, so that a count too large for the file does not allocate a table
  // first.
  if (table_size + qpk::kFooterSize > v_.file_size) {
    Problem(0, Format("the pointer table of %u entries needs %llu bytes; the file has %llu",
                      entries, static_cast<unsigned long long>(table_size),
                      static_cast<unsigned long long>(v_.file_size)));
    return false;
  }
  std::vector<unsigned char> table;
  if (!source_.ReadBytes(0, static_cast<size_t>(table_size), &table)) {
    Problem(0, "the pointer table cannot be read");
    return false;
  }
  // A mismatch is reported and no more: Read takes the start of the link map from the computed
  // table size, not from pointer 0.
  if (ReadSector(table.data()) != table_size / qpk::kSectorSize) {
    Problem(0, Format("pointer 0 names sector %u; the link map of a volume of %u entries begins at "
                      "sector %llu",
                      ReadSector(table.data()), entries,
                      static_cast<unsigned long long>(table_size / qpk::kSectorSize)));
  }
  sectors->resize(entries + 2);
  for (uint32_t k = 0; k <= entries + 1; ++k) (*sectors)[k] = ReadSector(&table[3 * k]);
  size_t nonzero;
  if (!AllZero(table, 3 * (static_cast<size_t>(entries) + 2), &nonzero)) {
    Problem(nonzero, "the pointer table's fill is not zero");
  }
  const uint64_t footer = v_.file_size - qpk::kFooterSize;
  const uint64_t last = static_cast<uint64_t>((*sectors)[entries + 1]) * qpk::kSectorSize;
  if (last != footer) {
    Problem(3 * (static_cast<uint64_t>(entries) + 1),
            Format("pointer %u (the footer) names byte %llu, but the footer is at byte %llu",
                   entries + 1, static_cast<unsigned long long>(last),
                   static_cast<unsigned long long>(footer)));
  }
  // The footer found at the end bounds the last entry whatever the pointer says.
  (*sectors)[entries + 1] = static_cast<uint32_t>(footer / qpk::kSectorSize);
  return true;
}

// Expects index, offset and extent to be set. An early return leaves `readable` untouched, though
// the sizes and even the name may be filled in by then, so a filled field does not mean that the
// entry passed.
void VolumeReader::ReadEntry(QpkStoredEntry* e) {
  const uint64_t footer = v_.file_size - qpk::kFooterSize;
  unsigned char head[16];
  // 32 is the smallest header size accepted below; a shorter extent is refused without reading.
  if (e->extent < 32 || !source_.ReadAt(e->offset, head, sizeof(head))) {
    Problem(e->offset, Format("entry %d has no room for its header", e->index));
    return;
  }
  e->header_size = ReadLe32(head);
  e->data_size = ReadLe32(head + 4);
  // The low half of the time comes first, at byte 8, and the high half at byte 12. The cast must
  // precede the shift, as shifting a 32-bit value by 32 is undefined.
  e->write_time = static_cast<uint64_t>(ReadLe32(head + 12)) << 32 | ReadLe32(head + 8);
  const uint32_t h = e->header_size;
  // The lower bound keeps h - 16 from wrapping and the name area from being empty; the upper
  // bounds limit what is allocated for it.
  if (h < 32 || h % 16 != 0 || h > e->extent || h > kMaxHeaderSize) {
    Problem(e->offset, Format("entry %d's header size is %u: not a multiple of 16 from 32 up to "
                              "its %llu bytes",
                              e->index, h, static_cast<unsigned long long>(e->extent)));
    return;
  }
  std::vector<unsigned char> area;
  if (!source_.ReadBytes(e->offset + 16, h - 16, &area)) {
    Problem(e->offset + 16, Format("entry %d's name cannot be read", e->index));
    return;
  }
  const void* zero = std::memchr(area.data(), 0, area.size());
  if (zero == nullptr) {
    Problem(e->offset + 16,
            Format("entry %d's name has no zero byte in its %u-byte area", e->index, h - 16));
    return;
  }
  const size_t length = static_cast<const unsigned char*>(zero) - area.data();
  e->name.assign(reinterpret_cast<const char*>(area.data()), length);
  size_t nonzero;
  // The scan begins at the name's zero byte, which passes. `nonzero` counts from the start of the
  // area, 16 bytes into the entry.
  if (!AllZero(area, length, &nonzero)) {
    Problem(e->offset + 16 + nonzero,
            Format("entry %d's name area is not zero behind the name", e->index));
  }
  if (qpk::HeaderSize(length) != h) {
    Problem(e->offset,
            Format("entry %d's header size is %u; a name of %zu bytes takes %llu", e->index, h,
                   length, static_cast<unsigned long long>(qpk::HeaderSize(length))));
  }
  // Summed in 64 bits: in 32, a data size near the limit would wrap to a small total and pass the
  // test below.
  const uint64_t used = static_cast<uint64_t>(h) + e->data_size;
  if (used > e->extent || e->offset + used > footer) {
    Problem(e->offset + 4,
            Format("entry %d's %u data bytes reach past its sectors (%llu bytes "
                   "from byte %llu)",
                   e->index, e->data_size, static_cast<unsigned long long>(e->extent),
                   static_cast<unsigned long long>(e->offset)));
    return;
  }
  // A header of 32 and 300 data bytes make 332, rounded up to 512. An extent of 768 is reported,
  // but the data lies within it, so the entry still becomes readable.
  if (qpk::RoundUp(used, qpk::kSectorSize) != e->extent) {
    Problem(e->offset + 4,
            Format("entry %d takes %llu bytes by its sizes but %llu by the pointer "
                   "table",
                   e->index, static_cast<unsigned long long>(qpk::RoundUp(used, 256)),
                   static_cast<unsigned long long>(e->extent)));
  }
  e->readable = true;
  // The fill up to the next sector (at most 255 bytes) must be zero.
  const uint64_t fill = qpk::RoundUp(used, qpk::kSectorSize) - used;
  std::vector<unsigned char> tail;
  // For 332 bytes used, the fill is 512 - 332 = 180. The subtraction cannot wrap, because `used`
  // was held against the extent above. A fill that cannot be read is passed over without a report.
  if (fill > 0 && fill <= e->extent - used &&
      source_.ReadBytes(e->offset + used, static_cast<size_t>(fill), &tail) &&
      !AllZero(tail, 0, &nonzero)) {
    Problem(e->offset + used + nonzero, Format("entry %d's fill is not zero", e->index));
  }
}

// The order is fixed: ReadFooter needs file_size, and ReadPointerTable needs the entry count. On
// false the entries stay empty, though the volume number may be set already.
bool VolumeReader::Read() {
  v_.file_size = source_.Size();
  uint32_t entries = 0;
  if (!ReadFooter(&entries)) return false;
  std::vector<uint32_t> sectors;
  if (!ReadPointerTable(entries, &sectors)) return false;
  const uint64_t table_size = qpk::PointerTableSize(entries);
  const uint64_t first = static_cast<uint64_t>(sectors[1]) * qpk::kSectorSize;
  const uint64_t footer = v_.file_size - qpk::kFooterSize;
  // Pointer 1 also marks the end of the link map, so this keeps first - table_size from wrapping.
  if (first < table_size || first > footer) {
    Problem(3, Format("pointer 1 names sector %u, which is not between the pointer table and the "
                      "footer",
                      sectors[1]));
    return false;
  }
  // Link numbers end at 65535, so the link map never takes more.
  const uint64_t largest_map = qpk::LinkMapSize(qpk::kHighestLinkNumber);
  if (first - table_size > largest_map) {
    Problem(3, Format("pointer 1 names sector %u: the link map would take %llu bytes, more than "
                      "the %llu of link number %d",
                      sectors[1], static_cast<unsigned long long>(first - table_size),
                      static_cast<unsigned long long>(largest_map), qpk::kHighestLinkNumber));
    return false;
  }
  v_.link_map_offset = table_size;
  if (!source_.ReadBytes(table_size, static_cast<size_t>(first - table_size), &v_.link_map)) {
    Problem(table_size, "the link map cannot be read");
    return false;
  }
  // A pointer is good when it names a sector behind the one before it and
  // before the footer; an entry is read only between two good pointers.
  std::vector<bool> good(entries + 2, false);
  // ReadPointerTable has put the real footer position here, so this one needs no test.
  good[entries + 1] = true;
  uint64_t previous = 0;
  // `previous` moves only on good pointers, so one that names a sector past the footer does not
  // spoil those behind it. With sectors 2, 9000, 5 and the footer at 10, pointer 2 is bad and
  // entries 1 and 2 are skipped, but entry 3 is read with 5 sectors.
  for (uint32_t k = 1; k <= entries; ++k) {
    const uint64_t at = static_cast<uint64_t>(sectors[k]) * qpk::kSectorSize;
    good[k] = at >= first && at < footer && (k == 1 || at > previous);
    if (good[k]) {
      previous = at;
    } else {
      Problem(3 * static_cast<uint64_t>(k),
              Format("pointer %u names sector %u, which is not behind entry %u and before the "
                     "footer",
                     k, sectors[k], k - 1));
    }
  }
  v_.entries.resize(entries);
  for (uint32_t k = 1; k <= entries; ++k) {
    QpkStoredEntry& e = v_.entries[k - 1];
    e.index = static_cast<int32_t>(k);
    // Set ahead of the test below, so that a skipped entry still has an offset for later reports.
    e.offset = static_cast<uint64_t>(sectors[k]) * qpk::kSectorSize;
    const uint64_t next = static_cast<uint64_t>(sectors[k + 1]) * qpk::kSectorSize;
    // The last comparison matters when the footer is off a sector boundary: at byte 1000 it was
    // rounded down to sector 3, byte 768, and an entry starting there would get an extent of 0.
    if (!good[k] || !good[k + 1] || next <= e.offset) continue;
    e.extent = next - e.offset;
    ReadEntry(&e);
  }
  return true;
}

}  // namespace

// Clearing first lets the same volume be read again. The number needs its reset here, because
// ReadFooter does not touch it when the footer's value is out of range.
bool ReadQpkVolume(QpkVolumeFile* volume, std::vector<std::string>* problems) {
  volume->entries.clear();
  volume->link_map.clear();
  volume->volume = 0;
  return VolumeReader(volume, problems).Read();
}
