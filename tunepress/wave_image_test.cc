/*
 * Checks which WAV images ReadWaveImage accepts and where it finds their samples. Images come from
 * MakeWave, driven by a WaveLayout, and some are then altered byte by byte. ReadExact passes each
 * one to the reader in a heap block of its exact length, so the tests check the bounds of its
 * reads as well as its answers.
 */
#include "tunepress/wave_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/vorbis_support.h"

namespace tunepress {
namespace {

using test_support::Bytes;
using test_support::MakeWave;
using test_support::WaveLayout;

// The image in a heap block of exactly its size, so that a read past its end
// is caught by the address sanitizer.
bool ReadExact(const Bytes& image, size_t length, WaveImage* wave) {
  // A length of 0 still gets one byte, so there is an address to pass. Only the first `length`
  // bytes are copied, which is how a test cuts an image short.
  std::unique_ptr<unsigned char[]> copy(new unsigned char[length ? length : 1]);
  std::copy(image.begin(), image.begin() + static_cast<long>(length), copy.get());
  bool ok = ReadWaveImage(copy.get(), static_cast<int32_t>(length), wave);
  if (ok) {
    // Point into the caller's image instead of the freed copy.
    wave->data = image.data() + (wave->data - copy.get());
  }
  return ok;
}

// Sets the sample bytes alone; the remaining fields keep the WaveLayout defaults unless a test
// changes them.
WaveLayout Stereo16(size_t data_bytes) {
  WaveLayout layout;
  layout.data.assign(data_bytes, 0x11);
  return layout;
}

TEST(WaveImageTest, TakesFormatAndDataOfPlainImage) {
  WaveLayout layout = Stereo16(400);
  layout.channels = 2;
  layout.sample_rate = 22050;
  Bytes image = MakeWave(layout);
  WaveImage wave;
  ASSERT_TRUE(ReadExact(image, image.size(), &wave));
  EXPECT_EQ(wave.channels, 2u);
  EXPECT_EQ(wave.sample_rate, 22050u);
  EXPECT_EQ(wave.bits_per_sample, 16u);
  EXPECT_EQ(wave.data_size, 400u);
  // The format body starts at 20 and takes 16 bytes, and the data chunk's tag and size take 8
  // more: 44.
  EXPECT_EQ(wave.data, image.data() + 44);
}

TEST(WaveImageTest, SkipsOneFactChunk) {
  WaveLayout layout = Stereo16(40);
  layout.fact = true;
  Bytes image = MakeWave(layout);
  WaveImage wave;
  ASSERT_TRUE(ReadExact(image, image.size(), &wave));
  // Twelve bytes later than in a plain image: 8 for the fact chunk's tag and size, 4 for its
  // content.
  EXPECT_EQ(wave.data, image.data() + 56);
  EXPECT_EQ(wave.data_size, 40u);
}

TEST(WaveImageTest, OddFormatSizeTakesNoPadByte) {
  Bytes image = MakeWave(Stereo16(8));
  // Grow the format chunk to 17 bytes: one byte more right after its body.
  image[16] = 17;
  image.insert(image.begin() + 36, 0x00);
  WaveImage wave;
  ASSERT_TRUE(ReadExact(image, image.size(), &wave));
  // 20 + 17 + 8 = 45; a pad byte after the odd-sized body would make it 46.
  EXPECT_EQ(wave.data, image.data() + 45);
  EXPECT_EQ(wave.data_size, 8u);
}

TEST(WaveImageTest, AcceptsEightBitAndExtensiblePcm) {
  WaveLayout eight = Stereo16(10);
  eight.bits = 8;
  eight.channels = 1;
  WaveLayout extensible = Stereo16(12);
  extensible.extensible = true;
  extensible.channels = 6;
  for (const WaveLayout& layout : {eight, extensible}) {
    Bytes image = MakeWave(layout);
    WaveImage wave;
    ASSERT_TRUE(ReadExact(image, image.size(), &wave));
    EXPECT_EQ(wave.bits_per_sample, layout.bits);
    EXPECT_EQ(wave.channels, layout.channels);
    EXPECT_EQ(wave.data_size, layout.data.size());
  }
}

// Each case changes the layout of a valid image, or the finished image's bytes.
struct RefusedCase {
  // Printed when the expectation fails, to tell which case it was.
  const char* name;
  void (*change_layout)(WaveLayout*);
  void (*change_image)(Bytes*);
};

TEST(WaveImageTest, RefusesWhatItCannotEncodeFaithfully) {
  // Offsets in the image changes are those of a plain image: 16 to 19 hold the format size and 40
  // to 43 the data size, low byte first. Adding 1 at 40 claims 17 data bytes where 16 exist; 0xFF
  // at 43 claims 0xFF000010.
  const RefusedCase cases[] = {
      {"not RIFF", nullptr, [](Bytes* b) { (*b)[0] = 'X'; }},
      {"not WAVE", nullptr, [](Bytes* b) { (*b)[8] = 'X'; }},
      {"no fmt first", nullptr, [](Bytes* b) { (*b)[12] = 'X'; }},
      {"LIST before data", [](WaveLayout* s) { s->extra_tag = "LIST"; }, nullptr},
      {"two fact chunks", [](WaveLayout* s) { s->fact = true, s->extra_tag = "fact"; }, nullptr},
      {"IEEE float", [](WaveLayout* s) { s->format_tag = 3; }, nullptr},
      {"ADPCM", [](WaveLayout* s) { s->format_tag = 2; }, nullptr},
      {"extensible float", [](WaveLayout* s) { s->extensible = true, s->format_tag = 3; }, nullptr},
      {"24-bit", [](WaveLayout* s) { s->bits = 24; }, nullptr},
      {"no channels", [](WaveLayout* s) { s->channels = 0; }, nullptr},
      {"256 channels", [](WaveLayout* s) { s->channels = 256; }, nullptr},
      {"rate 0", [](WaveLayout* s) { s->sample_rate = 0; }, nullptr},
      {"format chunk of 14 bytes", nullptr, [](Bytes* b) { (*b)[16] = 14; }},
      {"format size beyond the end", nullptr, [](Bytes* b) { (*b)[19] = 0x7F; }},
      {"data size beyond the end", nullptr, [](Bytes* b) { (*b)[40] += 1; }},
      {"data size near 4 GiB", nullptr, [](Bytes* b) { (*b)[43] = 0xFF; }},
  };
  for (const RefusedCase& c : cases) {
    WaveLayout layout = Stereo16(16);
    // Layout changes must come before MakeWave and byte changes after it, since they edit the
    // finished image.
    if (c.change_layout != nullptr) c.change_layout(&layout);
    Bytes image = MakeWave(layout);
    if (c.change_image != nullptr) c.change_image(&image);
    WaveImage wave;
    EXPECT_FALSE(ReadExact(image, image.size(), &wave)) << c.name;
  }
}

// The data chunk ends on the image's last byte, so losing even one byte puts its stated size out
// of range.
TEST(WaveImageTest, EveryCutShortImageIsRefusedWithoutReadingBeyondIt) {
  WaveLayout layout = Stereo16(24);
  layout.fact = true;
  Bytes image = MakeWave(layout);
  for (size_t length = 1; length < image.size(); ++length) {
    WaveImage wave;
    EXPECT_FALSE(ReadExact(image, length, &wave)) << length;
  }
  WaveImage wave;
  // The uncut image must pass, which shows that the refusals above come from the cutting and not
  // from the layout.
  EXPECT_TRUE(ReadExact(image, image.size(), &wave));
}

// The reader stops at the data chunk, so an image may go on after the samples, and those bytes are
// not counted in data_size.
TEST(WaveImageTest, TrailingBytesAfterDataAreAllowed) {
  Bytes image = MakeWave(Stereo16(8));
  image.insert(image.end(), {'s', 'm', 'p', 'l', 0, 0, 0, 0});
  WaveImage wave;
  ASSERT_TRUE(ReadExact(image, image.size(), &wave));
  EXPECT_EQ(wave.data_size, 8u);
}

}  // namespace
}  // namespace tunepress
