#pragma once

#include <cstdint>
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
//   serial rule     "epoch " + SOURCE_DATE_EPOCH's text when that is set
//                   and not empty; otherwise "clock" (any serial number
//                   from the clock is as good as another)
//   ratio           4 bytes: the row's compression ratio, signed
//   format          the body of the WAV image's "fmt " chunk
//   samples         the bytes of its "data" chunk
// The WAV file's path, name and time are not in it: a renamed or re-saved
// identical file has the same key.
namespace cache {

constexpr uint32_t kKeySchemaVersion = 1;

struct CacheKey {
  uint8_t bytes[platform::kSha256Size] = {};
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

// The serial rule for SOURCE_DATE_EPOCH's value (null when unset).
std::string SerialRuleOf(const char* source_date_epoch);

// Where the encoder finds the format and the samples: "RIFF", "WAVE", "fmt "
// at 12, an optional "fact" chunk right after the format chunk (an odd size
// takes no pad byte), then "data". False for any other arrangement or a
// chunk that reaches beyond `size`; nothing outside image[0, size) is read.
struct WaveParts {
  const uint8_t* format = nullptr;
  uint32_t format_size = 0;
  const uint8_t* samples = nullptr;
  uint32_t samples_size = 0;
};
bool FindWaveParts(const uint8_t* image, size_t size, WaveParts* parts);

// The key of encoding `image` at `ratio` under `context`. False when the
// image does not have the arrangement above (the encoder refuses it; there
// is nothing to cache) or the hash failed.
bool MakeCacheKey(const KeyContext& context, const uint8_t* image, size_t size, int32_t ratio,
                  CacheKey* key);

}  // namespace cache
