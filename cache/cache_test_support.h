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

// A whole, well-formed entry of `key` holding `payload`.
inline std::string EntryOf(const cache::CacheKey& key, const std::string& payload) {
  std::string entry;
  EXPECT_TRUE(cache::MakeEntry(key, reinterpret_cast<const uint8_t*>(payload.data()),
                               payload.size(), &entry));
  return entry;
}

}  // namespace cache_test
