#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cache/cache_entry.h"
#include "platform/sha256.h"

// Keys and entries for the cache's tests.
namespace cache_test {

// The SHA-256 of `text`: a key of its own for every text.
inline cache::CacheKey KeyOfText(const std::string& text) {
  cache::CacheKey key;
  EXPECT_TRUE(platform::Sha256Of(text.data(), text.size(), key.bytes));
  return key;
}

// The start of an Ogg Vorbis stream of `channels` at `rate`: its first page
// as a Vorbis encoder writes it (58 bytes), then `rest`, which begins the
// next page for a stream that goes on. The CRC is not computed.
inline std::string VorbisStart(uint32_t channels, uint32_t rate,
                               const std::string& rest = "OggS and the headers after it") {
  std::string page("OggS\0\x02", 6);
  page.append(8, '\0');                // granule position
  page.append("\x11\x22\x33\x44", 4);  // serial number
  page.append(4, '\0');                // page sequence
  page.append("\xAA\xBB\xCC\xDD", 4);  // CRC
  page += '\x01';
  page += '\x1E';
  page += '\x01';
  page += "vorbis";
  page.append(4, '\0');
  page += static_cast<char>(channels);
  for (int i = 0; i < 4; ++i) page += static_cast<char>((rate >> (8 * i)) & 0xFF);
  page.append(12, '\0');
  page += '\xB8';  // 256 and 2048 samples
  page += '\x01';
  return page + rest;
}

// A whole, well-formed entry of `key` holding `payload`.
inline std::string EntryOf(const cache::CacheKey& key, const std::string& payload) {
  std::string entry;
  EXPECT_TRUE(cache::MakeEntry(key, reinterpret_cast<const uint8_t*>(payload.data()),
                               payload.size(), &entry));
  return entry;
}

}  // namespace cache_test
