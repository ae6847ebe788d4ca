#include "cache/cache_key.h"

#include <cstring>

#include "little_endian.h"

namespace cache {
namespace {

const char kRecordMagic[] = "sonbinder cache key";

void AddWord(platform::Sha256& hash, uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  hash.Add(bytes, sizeof(bytes));
}

void AddField(platform::Sha256& hash, const void* data, size_t size) {
  AddWord(hash, static_cast<uint32_t>(size));
  hash.Add(data, size);
}

bool TagAt(const uint8_t* image, size_t size, uint64_t offset, const char* tag) {
  return offset <= size && size - offset >= 4 && std::memcmp(image + offset, tag, 4) == 0;
}

bool WordAt(const uint8_t* image, size_t size, uint64_t offset, uint32_t* value) {
  if (offset > size || size - offset < 4) return false;
  *value = ReadLe32(image + offset);
  return true;
}

bool Holds(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

}  // namespace

bool CacheKey::operator==(const CacheKey& other) const {
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

std::string SerialRuleOf(const char* source_date_epoch) {
  if (source_date_epoch == nullptr || *source_date_epoch == '\0') return "clock";
  return std::string("epoch ") + source_date_epoch;
}

bool FindWaveParts(const uint8_t* image, size_t size, WaveParts* parts) {
  if (image == nullptr) return false;
  if (!TagAt(image, size, 0, "RIFF") || !TagAt(image, size, 8, "WAVE") ||
      !TagAt(image, size, 12, "fmt ")) {
    return false;
  }
  uint32_t format_size = 0;
  if (!WordAt(image, size, 16, &format_size) || !Holds(size, 20, format_size)) return false;
  uint64_t chunk = 20 + static_cast<uint64_t>(format_size);
  if (TagAt(image, size, chunk, "fact")) {
    uint32_t fact_size = 0;
    if (!WordAt(image, size, chunk + 4, &fact_size) || !Holds(size, chunk + 8, fact_size)) {
      return false;
    }
    chunk += 8 + static_cast<uint64_t>(fact_size);
  }
  uint32_t data_size = 0;
  if (!TagAt(image, size, chunk, "data") || !WordAt(image, size, chunk + 4, &data_size) ||
      !Holds(size, chunk + 8, data_size)) {
    return false;
  }
  parts->format = image + 20;
  parts->format_size = format_size;
  parts->samples = image + chunk + 8;
  parts->samples_size = data_size;
  return true;
}

bool MakeCacheKey(const KeyContext& context, const uint8_t* image, size_t size, int32_t ratio,
                  CacheKey* key) {
  WaveParts parts;
  if (!FindWaveParts(image, size, &parts)) return false;
  platform::Sha256 hash;
  hash.Add(kRecordMagic, sizeof(kRecordMagic) - 1);
  AddWord(hash, kKeySchemaVersion);
  AddField(hash, context.salt.data(), context.salt.size());
  AddField(hash, context.encoder_identity.data(), context.encoder_identity.size());
  AddField(hash, context.serial_rule.data(), context.serial_rule.size());
  uint8_t ratio_bytes[4];
  WriteLe32(ratio_bytes, static_cast<uint32_t>(ratio));
  AddField(hash, ratio_bytes, sizeof(ratio_bytes));
  AddField(hash, parts.format, parts.format_size);
  AddField(hash, parts.samples, parts.samples_size);
  return hash.Finish(key->bytes);
}

}  // namespace cache
