/*
 * Derives a cache key by finding the format and sample bytes of a WAV file and hashing them
 * together with the run's context and the ratio. Input arrives through a ReadRange callback, so a
 * file need not be in memory; the overload for an image wraps it in such a callback and gives the
 * same key. FindWaveParts runs first, and nothing is hashed unless it succeeds.
 */
#include "cache/cache_key.h"

#include <cstring>
#include <vector>

#include "little_endian.h"
#include "platform/source_date_epoch.h"

namespace cache {
namespace {

const char kRecordMagic[] = "sonbinder cache key";

void AddWord(platform::Sha256& hash, uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  hash.Add(bytes, sizeof(bytes));
}

// The length in front keeps neighbouring fields apart: without it "ab" then "c" would hash like
// "a" then "bc".
void AddField(platform::Sha256& hash, const void* data, size_t size) {
  AddWord(hash, static_cast<uint32_t>(size));
  hash.Add(data, size);
}

// 0x80000000 is the first size refused, before anything is read.
constexpr uint64_t kMostLoaded = 0x7FFFFFFF;
constexpr uint32_t kPiece = 256 * 1024;

bool TagAt(uint64_t size, const ReadRange& read, uint64_t offset, const char* tag) {
  uint8_t bytes[4];
  return offset <= size && size - offset >= 4 && read(offset, bytes, 4) &&
         std::memcmp(bytes, tag, 4) == 0;
}

bool WordAt(uint64_t size, const ReadRange& read, uint64_t offset, uint32_t* value) {
  uint8_t bytes[4];
  if (offset > size || size - offset < 4 || !read(offset, bytes, 4)) return false;
  *value = ReadLe32(bytes);
  return true;
}

// Compares by subtraction, since offset + length could wrap. The first test must hold for the
// second to mean anything.
bool Holds(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

// Adds a length and then `length` bytes read at `offset`, in pieces.
bool AddRange(platform::Sha256& hash, const ReadRange& read, uint64_t offset, uint32_t length,
              std::vector<uint8_t>* buffer) {
  AddWord(hash, length);
  while (length > 0) {
    const uint32_t take = length < kPiece ? length : kPiece;
    // The buffer grows once, to a whole piece, and is reused. 800000 bytes take three pieces of
    // 262144 and one of 13568; a length of 0 adds just its length word.
    if (buffer->size() < take) buffer->resize(kPiece);
    if (!read(offset, buffer->data(), take)) return false;
    hash.Add(buffer->data(), take);
    offset += take;
    length -= take;
  }
  return true;
}

}  // namespace

bool CacheKey::operator==(const CacheKey& other) const {
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
}

std::string SerialRuleOf(const char* source_date_epoch) {
  uint64_t seconds = 0;
  if (!platform::ParseSourceDateEpoch(source_date_epoch, &seconds)) return "clock";
  // Printing the parsed number instead of the text gives equal values one key, whatever leading
  // zeros they have.
  return "epoch " + std::to_string(seconds);
}

bool FindWaveParts(uint64_t size, const ReadRange& read, WaveParts* parts) {
  if (size > kMostLoaded) return false;
  if (!TagAt(size, read, 0, "RIFF") || !TagAt(size, read, 8, "WAVE") ||
      !TagAt(size, read, 12, "fmt ")) {
    return false;
  }
  uint32_t format_size = 0;
  if (!WordAt(size, read, 16, &format_size) || !Holds(size, 20, format_size)) return false;
  uint64_t chunk = 20 + static_cast<uint64_t>(format_size);
  if (TagAt(size, read, chunk, "fact")) {
    uint32_t fact_size = 0;
    if (!WordAt(size, read, chunk + 4, &fact_size) || !Holds(size, chunk + 8, fact_size)) {
      return false;
    }
    chunk += 8 + static_cast<uint64_t>(fact_size);
  }
  uint32_t data_size = 0;
  if (!TagAt(size, read, chunk, "data") || !WordAt(size, read, chunk + 4, &data_size) ||
      !Holds(size, chunk + 8, data_size)) {
    return false;
  }
  // Written only after every check, so a failure leaves *parts untouched.
  parts->format_offset = 20;
  parts->format_size = format_size;
  parts->samples_offset = chunk + 8;
  parts->samples_size = data_size;
  return true;
}

bool MakeCacheKey(const KeyContext& context, uint64_t size, const ReadRange& read, int32_t ratio,
                  CacheKey* key) {
  WaveParts parts;
  if (!FindWaveParts(size, read, &parts)) return false;
  platform::Sha256 hash;
  // One less than sizeof leaves out the literal's terminating zero.
  hash.Add(kRecordMagic, sizeof(kRecordMagic) - 1);
  AddWord(hash, kKeySchemaVersion);
  AddField(hash, context.salt.data(), context.salt.size());
  AddField(hash, context.encoder_identity.data(), context.encoder_identity.size());
  AddField(hash, context.serial_rule.data(), context.serial_rule.size());
  uint8_t ratio_bytes[4];
  // A negative ratio is stored in two's complement: -5 becomes FB FF FF FF.
  WriteLe32(ratio_bytes, static_cast<uint32_t>(ratio));
  AddField(hash, ratio_bytes, sizeof(ratio_bytes));
  std::vector<uint8_t> buffer;
  if (!AddRange(hash, read, parts.format_offset, parts.format_size, &buffer) ||
      !AddRange(hash, read, parts.samples_offset, parts.samples_size, &buffer)) {
    return false;
  }
  uint8_t format[8] = {};
  // The channel count is in bytes 2 and 3 of the format, the rate in bytes 4 to 7. A shorter
  // format does not fail the key; both are then zero, meaning unknown.
  if (parts.format_size >= sizeof(format) && read(parts.format_offset, format, sizeof(format))) {
    key->channels = static_cast<uint32_t>(format[2]) | static_cast<uint32_t>(format[3]) << 8;
    key->sample_rate = ReadLe32(format + 4);
  } else {
    key->channels = 0;
    key->sample_rate = 0;
  }
  key->source_size = size;
  // The other members are already set here, so after a false result *key must not be used.
  return hash.Finish(key->bytes);
}

bool MakeCacheKey(const KeyContext& context, const uint8_t* image, size_t size, int32_t ratio,
                  CacheKey* key) {
  if (image == nullptr) return false;
  return MakeCacheKey(
      context, size,
      [image, size](uint64_t offset, void* destination, uint32_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(destination, image + offset, n);
        return true;
      },
      ratio, key);
}

}  // namespace cache
