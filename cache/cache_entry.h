#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cache/cache_key.h"
#include "cache/ogg_check.h"

// A cache entry: a header, then the Ogg file's bytes.
//
// Entry, schema version 1 (integers little-endian):
//   offset  size  contents
//   0       8     "SBCACHE1"
//   8       4     schema version (1)
//   12      32    the key (cache_key.h)
//   44      8     payload length, in bytes
//   52      32    SHA-256 of the payload
//   84      n     the payload: the Ogg file, exactly as encoded
// Stored under <location>/sonbinder-v1/<first 2 hex digits>/<64 hex digits>
// of the key, for the folder and the HTTP backend alike.
namespace cache {

constexpr uint32_t kEntrySchemaVersion = 1;
constexpr size_t kEntryHeaderSize = 84;
// Larger payloads are refused on both sides: the program holds an Ogg file
// whole in memory, and no encoding of a WAV file it can read comes near.
constexpr uint64_t kMaxPayloadSize = 0x7FFFFFFF - kEntryHeaderSize;

// The most bytes an entry of `key` can hold: an Ogg file is never larger
// than twice its WAV file and 64 KiB (Tunepress at ratio 100 on white noise
// and full-scale square waves, 16-bit, mono and stereo, 22050 and 44100 Hz:
// at most 0.39 of the samples' bytes, and about 4.5 KiB of headers for the
// shortest files), and never larger than kMaxPayloadSize. For a key of no
// known WAV file (source_size 0), the format's own bound.
uint64_t MostEntrySizeOf(const CacheKey& key);

// The entry's path below the location: "sonbinder-v1/ab/abcd...".
std::string EntryPathOf(const CacheKey& key);

// The whole entry for `payload` under `key`. False when the payload is too
// large or the hash failed.
bool MakeEntry(const CacheKey& key, const uint8_t* payload, size_t size, std::string* entry);

enum class EntryCheck {
  kValid,
  kTooShort,       // shorter than the header
  kForeign,        // not "SBCACHE1": not an entry at all
  kOtherVersion,   // an entry of another schema version
  kOtherKey,       // an entry, but of another key
  kWrongLength,    // the payload is cut short or has bytes after it
  kWrongChecksum,  // the payload's bytes are not the ones stored
};
// A short English description that reads after "the entry ... is".
const char* DescribeEntryCheck(EntryCheck check);

// Checks every field of `entry` (`size` bytes) against the key `expected`
// (the key's bytes; what it was made from is for CheckHitPayload)
// (or against none, when it is null, taking the key found into *found_key
// when given). On kValid the payload is entry[kEntryHeaderSize, size).
// Never reads outside entry[0, size).
EntryCheck CheckEntry(const uint8_t* entry, size_t size, const CacheKey* expected,
                      CacheKey* found_key = nullptr);

// Checks a valid entry's payload (`size` bytes) as the Ogg Vorbis file of
// the WAV file `key` was made from: cache/ogg_check.h, with the key's
// channels and sample rate (any, where the key holds none).
OggCheck CheckHitPayload(const CacheKey& key, const uint8_t* payload, size_t size);

}  // namespace cache
