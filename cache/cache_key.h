#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sha256.h"

// The key of a cache entry: SHA-256 over a record of everything that
// decides the bytes of an encoding and nothing else.
//
// Key record, schema version 1. Integers are little-endian; every field but
// the first two is a 32-bit length followed by that many bytes:
//   "sonbinder cache key" (19 bytes, no length)
//   32-bit schema version (1, no length)
//   salt            SONBINDER_CACHE_SALT's text, empty when unset
//   encoder         the encoder's identity text (IOggEncoderIdentity)
//   serial rule     "epoch " + the seconds of SOURCE_DATE_EPOCH in decimal
//                   when that is a number (platform/source_date_epoch.h);
//                   otherwise "clock" (any serial number from the clock is
//                   as good as another)
//   ratio           4 bytes: the row's compression ratio, signed
//   format          the body of the WAV image's "fmt " chunk
//   samples         the bytes of its "data" chunk
// The WAV file's path, name and time are not in it: a renamed or re-saved
// identical file has the same key.
namespace cache {

constexpr uint32_t kKeySchemaVersion = 1;

struct CacheKey {
  uint8_t bytes[platform::kSha256Size] = {};
  // What the key was made from that a hit is held against: the WAV file's
  // channels and sample rate (its "fmt " chunk) and its size in bytes. Not
  // hashed again, not compared by ==; zero in a key not made by
  // MakeCacheKey.
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint64_t source_size = 0;
  std::string Hex() const { return platform::Sha256Hex(bytes); }
  bool operator==(const CacheKey& other) const;
};

// What the key is made of besides the WAV image and the ratio; the same for
// the whole run.
struct KeyContext {
  std::string salt;
  std::string encoder_identity;
  std::string serial_rule;  // "clock" or "epoch " + value
};

// The serial rule for SOURCE_DATE_EPOCH's value (null when unset), read as
// the encoder reads it.
std::string SerialRuleOf(const char* source_date_epoch);

// Reads `n` bytes at `offset` of a WAV file into `destination`; false when
// they cannot be read.
using ReadRange = std::function<bool(uint64_t offset, void* destination, uint32_t n)>;

// Where the encoder finds the format and the samples in a WAV file of
// `size` bytes: "RIFF", "WAVE", "fmt " at 12, an optional "fact" chunk right
// after the format chunk (an odd size takes no pad byte), then "data".
// False for any other arrangement, for a chunk that reaches beyond `size`
// and for a file larger than the program loads (2 GiB).
struct WaveParts {
  uint64_t format_offset = 0;
  uint32_t format_size = 0;
  uint64_t samples_offset = 0;
  uint32_t samples_size = 0;
};
bool FindWaveParts(uint64_t size, const ReadRange& read, WaveParts* parts);

// The key of encoding the WAV file read through `read` (`size` bytes) at
// `ratio` under `context`, the samples read in pieces, with the WAV file's
// channels, sample rate and size beside it. False when the file
// does not have the arrangement above (the encoder refuses it; there is
// nothing to cache), cannot be read, or the hash failed.
bool MakeCacheKey(const KeyContext& context, uint64_t size, const ReadRange& read, int32_t ratio,
                  CacheKey* key);
// The same for a WAV image in memory.
bool MakeCacheKey(const KeyContext& context, const uint8_t* image, size_t size, int32_t ratio,
                  CacheKey* key);

}  // namespace cache
