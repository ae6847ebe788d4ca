/*
 * Checks SHA-256 against fixed digests however a message is cut up: whole through Sha256Of, or
 * byte by byte and in growing pieces through Add. HexOf ends a message with Finish, which also
 * readies the object for the next one.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string HexOf(platform::Sha256& hash) {
  uint8_t digest[platform::kSha256Size];
  EXPECT_TRUE(hash.Finish(digest));
  return platform::Sha256Hex(digest);
}

struct Vector {
  const char* message;
  const char* digest;
};

// The published test vectors of the SHA-2 standard.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

TEST(Sha256Test, KnownVectorsWholeAndByteByByte) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.message);
    uint8_t digest[platform::kSha256Size];
    ASSERT_TRUE(platform::Sha256Of(v.message, std::strlen(v.message), digest));
    EXPECT_EQ(platform::Sha256Hex(digest), v.digest);
    platform::Sha256 hash;
    // The empty message makes no Add call, so Finish alone must give its digest.
    for (const char* p = v.message; *p != '\0'; ++p) hash.Add(p, 1);
    EXPECT_EQ(HexOf(hash), v.digest);
  }
}

TEST(Sha256Test, MillionLettersInUnevenPieces) {
  const std::string letters(1000000, 'a');
  platform::Sha256 hash;
  size_t done = 0;
  // Pieces of 1, 10, 37, 118 and so on; the min cuts the last one to what is left.
  for (size_t piece = 1; done < letters.size(); piece = piece * 3 + 7) {
    const size_t take = std::min(piece, letters.size() - done);
    hash.Add(letters.data() + done, take);
    done += take;
  }
  EXPECT_EQ(HexOf(hash), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, FinishStartsANewMessage) {
  platform::Sha256 hash;
  hash.Add("xyz", 3);
  HexOf(hash);
  hash.Add("abc", 3);
  EXPECT_EQ(HexOf(hash), kVectors[1].digest);
  // Nothing was added since the last Finish, so this is the digest of the empty message.
  EXPECT_EQ(HexOf(hash), kVectors[0].digest);
}

}  // namespace
