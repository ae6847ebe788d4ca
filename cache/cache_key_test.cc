/*
 * Holds the cache key to its documented record and shows which inputs change it and which do not.
 * Images come from wave_builder and go through the in-memory overload by way of KeyOf, except in
 * the last test, which supplies its own reader and expects the same key. HexKeyOf is for images
 * that must have a key; KeyOf leaves the verdict to the caller.
 */
#include "cache/cache_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "little_endian.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

const cache::KeyContext kContext = {"", "Tunepress 1; libvorbis x", "clock"};

bool KeyOf(const std::string& image, int32_t ratio, const cache::KeyContext& context,
           cache::CacheKey* key) {
  return cache::MakeCacheKey(context, reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                             ratio, key);
}

// A failure is recorded but does not stop the test, so the hex of an unfinished key may still be
// returned and compared.
std::string HexKeyOf(const std::string& image, int32_t ratio = 40,
                     const cache::KeyContext& context = kContext) {
  cache::CacheKey key;
  EXPECT_TRUE(KeyOf(image, ratio, context, &key));
  return key.Hex();
}

std::string Field(const std::string& bytes) {
  return Le32(static_cast<uint32_t>(bytes.size())) + bytes;
}

const std::string kSamples = Synthesize(kStereo16, 500, 440, 0.1);

// The record is put together here by hand, without the code under test. A change of field order,
// length prefix or byte order therefore fails here even if keys still agree among themselves. The
// ratio of -5 covers the signed case.
TEST(CacheKeyTest, IsTheHashOfTheDocumentedRecord) {
  const std::string record = "sonbinder cache key" + Le32(1) + Field("salty") +
                             Field("Tunepress 1; libvorbis x") + Field("epoch 1700000000") +
                             Field(Le32(static_cast<uint32_t>(-5))) + Field(FormatBody(kStereo16)) +
                             Field(kSamples);
  uint8_t digest[platform::kSha256Size];
  ASSERT_TRUE(platform::Sha256Of(record.data(), record.size(), digest));
  const cache::KeyContext context = {"salty", "Tunepress 1; libvorbis x",
                                     cache::SerialRuleOf("1700000000")};
  EXPECT_EQ(HexKeyOf(PcmWave(kStereo16, kSamples), -5, context), platform::Sha256Hex(digest));
}

// Two images that differ only in chunks around the samples must share a key, or equal encodings
// would be stored twice.
TEST(CacheKeyTest, ChunksTheEncoderSkipsDoNotChangeIt) {
  const std::string plain = HexKeyOf(PcmWave(kStereo16, kSamples));
  // A sampler loop after the data, and a "fact" chunk before it.
  EXPECT_EQ(HexKeyOf(PcmWave(kStereo16, kSamples, &kLoop)), plain);
  EXPECT_EQ(HexKeyOf(Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("fact", Le32(500)) +
                          Chunk("data", kSamples))),
            plain);
}

TEST(CacheKeyTest, EveryPartOfTheRecordChangesIt) {
  const std::string image = PcmWave(kStereo16, kSamples);
  const std::string plain = HexKeyOf(image);
  std::string one_sample = kSamples;
  // A single flipped bit in the samples must be enough.
  one_sample[100] ^= 1;
  cache::KeyContext salted = kContext;
  salted.salt = "x";
  cache::KeyContext other_encoder = kContext;
  other_encoder.encoder_identity += "y";
  cache::KeyContext epoch = kContext;
  // Zero is a number like any other, so this rule is "epoch 0" and not "clock".
  epoch.serial_rule = cache::SerialRuleOf("0");
  // Each entry departs from the plain image in one respect. The shortened samples lose 4 bytes,
  // one stereo frame of 16 bits; the two formats keep the samples and change only the rate or the
  // channel count.
  const std::string changed[] = {
      HexKeyOf(PcmWave(kStereo16, one_sample)),
      HexKeyOf(PcmWave(kStereo16, kSamples.substr(0, kSamples.size() - 4))),
      HexKeyOf(PcmWave(Format{1, 2, 48000, 16}, kSamples)),
      HexKeyOf(PcmWave(Format{1, 1, 44100, 16}, kSamples)),
      HexKeyOf(image, 41),
      HexKeyOf(image, 40, salted),
      HexKeyOf(image, 40, other_encoder),
      HexKeyOf(image, 40, epoch),
  };
  for (const std::string& key : changed) EXPECT_NE(key, plain);
}

TEST(CacheKeyTest, SerialRuleNamesTheEpochOrTheClock) {
  EXPECT_EQ(cache::SerialRuleOf(nullptr), "clock");
  EXPECT_EQ(cache::SerialRuleOf(""), "clock");
  EXPECT_EQ(cache::SerialRuleOf("1700000000"), "epoch 1700000000");
  EXPECT_EQ(cache::SerialRuleOf("0001700000000"), "epoch 1700000000");  // the same seed
  EXPECT_EQ(cache::SerialRuleOf("soon"), "clock");  // ignored by the encoder too
}

TEST(CacheKeyTest, ImagesTheEncoderRefusesHaveNoKey) {
  const std::string good = PcmWave(kStereo16, kSamples);
  // The list covers an empty image, one that ends inside the "WAVE" tag, a cut data chunk, a
  // foreign chunk between format and data, chunks in the wrong order and a different leading tag.
  const std::string refused[] = {
      "",
      good.substr(0, 11),
      good.substr(0, good.size() - 1),  // the data chunk is cut short
      Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("LIST", "abcd") + Chunk("data", kSamples)),
      Riff(Chunk("data", kSamples) + Chunk("fmt ", FormatBody(kStereo16))),
      "RIFX" + good.substr(4),
  };
  for (const std::string& image : refused) {
    cache::CacheKey key;
    EXPECT_FALSE(KeyOf(image, 40, kContext, &key)) << image.size();
  }
  // A data size far beyond the image.
  std::string huge = good;
  // Offset 40 is the data size: 12 bytes of RIFF header, 8 of chunk header, 16 of format and the 4
  // of the "data" tag. Added to the samples' offset of 44 in 32 bits, this size would wrap to 28
  // and seem to fit.
  WriteLe32(reinterpret_cast<unsigned char*>(&huge[40]), 0xFFFFFFF0u);
  cache::CacheKey key;
  EXPECT_FALSE(KeyOf(huge, 40, kContext, &key));
}

}  // namespace

namespace {

TEST(CacheKeyTest, ReadInPiecesItIsTheKeyOfTheImage) {
  const std::string image = PcmWave(kStereo16, Synthesize(kStereo16, 200000, 440, 0.3), &kLoop);
  int reads = 0;
  // The reader checks its range as the in-memory overload does, so the two differ only in who
  // supplies the bytes.
  const cache::ReadRange read = [&](uint64_t offset, void* destination, uint32_t n) {
    ++reads;
    if (offset > image.size() || n > image.size() - offset) return false;
    std::memcpy(destination, image.data() + offset, n);
    return true;
  };
  cache::CacheKey from_reader;
  ASSERT_TRUE(cache::MakeCacheKey(kContext, image.size(), read, 40, &from_reader));
  EXPECT_EQ(from_reader.Hex(), HexKeyOf(image));
  EXPECT_GT(reads, 4);  // 800 000 sample bytes come in several pieces
  // A file larger than the program loads has no key, whatever it holds.
  EXPECT_FALSE(cache::MakeCacheKey(kContext, 0x80000000ull, read, 40, &from_reader));
  // A read that fails gives no key.
  const cache::ReadRange failing = [&](uint64_t offset, void* destination, uint32_t n) {
    // Reads starting before 1000 still succeed, so the headers and the first piece at offset 44
    // pass. The failure comes with the second piece at 262188, when part of the samples is already
    // hashed.
    return offset < 1000 && read(offset, destination, n);
  };
  EXPECT_FALSE(cache::MakeCacheKey(kContext, image.size(), failing, 40, &from_reader));
}

}  // namespace
