/*
 * Packs an encoded payload behind a fixed header and verifies such bytes when they come back.
 * MakeEntry and CheckEntry use the same literal offsets, so a change to one needs the same change
 * in the other. Checking goes from cheap to costly, and the payload is hashed only once all header
 * fields agree. Paths and size bounds come from the key alone, before any entry is at hand.
 */
#include "cache/cache_entry.h"

#include <cstring>
#include <new>

#include "little_endian.h"

namespace cache {
namespace {

// Listed character by character so that there is no terminating zero and sizeof is exactly 8.
const char kMagic[8] = {'S', 'B', 'C', 'A', 'C', 'H', 'E', '1'};

uint64_t ReadLe64(const uint8_t* p) {
  return static_cast<uint64_t>(ReadLe32(p)) | static_cast<uint64_t>(ReadLe32(p + 4)) << 32;
}

void WriteLe64(uint8_t* p, uint64_t value) {
  WriteLe32(p, static_cast<uint32_t>(value));
  WriteLe32(p + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace

uint64_t MostEntrySizeOf(const CacheKey& key) {
  constexpr uint64_t kHeaders = 64 * 1024;
  // Dividing the limit instead of doubling the size keeps the test free of overflow. A source of
  // 1000000 bytes gives 84 + 2000000 + 65536 = 2065620.
  if (key.source_size == 0 || key.source_size > (kMaxPayloadSize - kHeaders) / 2) {
    return kEntryHeaderSize + kMaxPayloadSize;
  }
  return kEntryHeaderSize + 2 * key.source_size + kHeaders;
}

OggCheck CheckHitPayload(const CacheKey& key, const uint8_t* payload, size_t size) {
  return CheckOggVorbisStart(payload, size, key.channels, key.sample_rate);
}

std::string EntryPathOf(const CacheKey& key) {
  const std::string hex = key.Hex();
  return "sonbinder-v1/" + hex.substr(0, 2) + "/" + hex;
}

bool MakeEntry(const CacheKey& key, const uint8_t* payload, size_t size, std::string* entry) {
  if (size > kMaxPayloadSize) return false;
  uint8_t header[kEntryHeaderSize];
  std::memcpy(header, kMagic, sizeof(kMagic));
  WriteLe32(header + 8, kEntrySchemaVersion);
  std::memcpy(header + 12, key.bytes, sizeof(key.bytes));
  WriteLe64(header + 44, size);
  if (!platform::Sha256Of(payload, size, header + 52)) return false;
  try {
    entry->assign(reinterpret_cast<const char*>(header), sizeof(header));
    entry->append(reinterpret_cast<const char*>(payload), size);
  } catch (const std::bad_alloc&) {
    // Out of memory leaves an empty entry, never half of one; the earlier failures leave *entry as
    // it was.
    entry->clear();
    return false;
  }
  return true;
}

const char* DescribeEntryCheck(EntryCheck check) {
  switch (check) {
    case EntryCheck::kValid:
      return "valid";
    case EntryCheck::kTooShort:
      return "shorter than an entry's header";
    case EntryCheck::kForeign:
      return "not a cache entry";
    case EntryCheck::kOtherVersion:
      return "an entry of another schema version";
    case EntryCheck::kOtherKey:
      return "an entry of another key";
    case EntryCheck::kWrongLength:
      return "cut short, or has bytes after its payload";
    case EntryCheck::kWrongChecksum:
      return "damaged: its payload does not match its checksum";
  }
  return "unknown";
}

EntryCheck CheckEntry(const uint8_t* entry, size_t size, const CacheKey* expected,
                      CacheKey* found_key) {
  // This must come first: it keeps the header reads in bounds and the later subtractions from
  // wrapping.
  if (entry == nullptr || size < kEntryHeaderSize) return EntryCheck::kTooShort;
  if (std::memcmp(entry, kMagic, sizeof(kMagic)) != 0) return EntryCheck::kForeign;
  if (ReadLe32(entry + 8) != kEntrySchemaVersion) return EntryCheck::kOtherVersion;
  CacheKey key;
  std::memcpy(key.bytes, entry + 12, sizeof(key.bytes));
  // Filled before the comparison, so the caller also learns the key on kOtherKey. Only its bytes
  // are known; channels, rate and source size stay zero.
  if (found_key != nullptr) *found_key = key;
  if (expected != nullptr && !(key == *expected)) return EntryCheck::kOtherKey;
  if (ReadLe64(entry + 44) != size - kEntryHeaderSize) return EntryCheck::kWrongLength;
  uint8_t digest[platform::kSha256Size];
  // A hash that cannot be computed is reported as a wrong checksum too, without reading the unset
  // digest.
  if (!platform::Sha256Of(entry + kEntryHeaderSize, size - kEntryHeaderSize, digest) ||
      std::memcmp(digest, entry + 52, sizeof(digest)) != 0) {
    return EntryCheck::kWrongChecksum;
  }
  return EntryCheck::kValid;
}

}  // namespace cache
