/*
 * Pins the byte layout of an entry and the verdict for each kind of damage. Entries are built by
 * EntryOf and then altered at chosen offsets, so the tests depend on the 84-byte header staying as
 * it is. The last test checks without an expected key and derives the path from the key found.
 */
#include "cache/cache_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "cache/cache_test_support.h"

namespace {

cache::CacheKey KeyFilledWith(uint8_t value) {
  cache::CacheKey key;
  for (uint8_t& b : key.bytes) b = value;
  return key;
}

using cache_test::EntryOf;

cache::EntryCheck Check(const std::string& entry, const cache::CacheKey& key) {
  return cache::CheckEntry(reinterpret_cast<const uint8_t*>(entry.data()), entry.size(), &key);
}

TEST(CacheEntryTest, HeaderHoldsMagicVersionKeyLengthAndChecksum) {
  const cache::CacheKey key = KeyFilledWith(0xAB);
  const std::string entry = EntryOf(key, "OggS payload");
  ASSERT_EQ(entry.size(), cache::kEntryHeaderSize + 12);
  EXPECT_EQ(entry.substr(0, 8), "SBCACHE1");
  // The length is given because the expected bytes include zeros.
  EXPECT_EQ(entry.substr(8, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(entry.substr(12, 32), std::string(32, '\xAB'));
  EXPECT_EQ(entry.substr(44, 8), std::string("\x0c\0\0\0\0\0\0\0", 8));
  uint8_t digest[platform::kSha256Size];
  ASSERT_TRUE(platform::Sha256Of("OggS payload", 12, digest));
  EXPECT_EQ(entry.substr(52, 32), std::string(reinterpret_cast<char*>(digest), 32));
  EXPECT_EQ(entry.substr(84), "OggS payload");
  EXPECT_EQ(Check(entry, key), cache::EntryCheck::kValid);
  EXPECT_EQ(Check(EntryOf(key, ""), key), cache::EntryCheck::kValid);
}

TEST(CacheEntryTest, EveryDefectIsFound) {
  const cache::CacheKey key = KeyFilledWith(0x11);
  const std::string good = EntryOf(key, std::string(1000, 'x'));
  std::string flipped = good;
  // Byte 500 is byte 416 of the payload, so every header field still agrees and only the checksum
  // can object.
  flipped[500] ^= 0x20;
  std::string version = good;
  version[8] = 2;
  std::string longer_claim = good;
  // The low length byte goes from 0xE8 to 0xE9, claiming 1001 bytes where 1000 follow.
  longer_claim[44] ^= 1;
  struct Case {
    std::string entry;
    cache::EntryCheck expected;
  };
  // Each case passes all checks that come before the one it names. The entry under 0x12, for
  // instance, is complete and valid in itself, so only its key is wrong.
  const Case cases[] = {
      {"", cache::EntryCheck::kTooShort},
      {good.substr(0, 83), cache::EntryCheck::kTooShort},
      {"RIFF" + good.substr(4), cache::EntryCheck::kForeign},
      {version, cache::EntryCheck::kOtherVersion},
      {EntryOf(KeyFilledWith(0x12), "x"), cache::EntryCheck::kOtherKey},
      {good.substr(0, good.size() - 1), cache::EntryCheck::kWrongLength},
      {good + "y", cache::EntryCheck::kWrongLength},
      {longer_claim, cache::EntryCheck::kWrongLength},
      {flipped, cache::EntryCheck::kWrongChecksum},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.entry, key), c.expected) << cache::DescribeEntryCheck(c.expected);
  }
}

TEST(CacheEntryTest, WithoutAnExpectedKeyTheFoundOneIsAnswered) {
  const std::string entry = EntryOf(KeyFilledWith(0x5A), "abc");
  cache::CacheKey found;
  EXPECT_EQ(cache::CheckEntry(reinterpret_cast<const uint8_t*>(entry.data()), entry.size(), nullptr,
                              &found),
            cache::EntryCheck::kValid);
  EXPECT_TRUE(found == KeyFilledWith(0x5A));
  std::string hex;
  for (int i = 0; i < 32; ++i) hex += "5a";
  EXPECT_EQ(cache::EntryPathOf(found), "sonbinder-v1/5a/" + hex);
}

}  // namespace
