/*
 * Checks how sample data is cut into blocks, what float a sample becomes and which stream channel
 * it lands in. Schedule drains a feed over zeroed data and returns the block sizes, the ending 0
 * included. ConvertedOrder numbers the samples of one frame, converts it and works back from the
 * floats to the source channels.
 */
#include "tunepress/sample_feed.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunepress {
namespace {

std::vector<uint32_t> Schedule(uint32_t channels, uint32_t bits, uint32_t data_bytes) {
  std::vector<unsigned char> data(data_bytes, 0);
  WaveImage wave;
  wave.channels = channels;
  wave.sample_rate = 44100;
  wave.bits_per_sample = bits;
  // The feed hands out pointers into this vector, so the vector has to outlive it and keep its
  // size.
  wave.data = data.data();
  wave.data_size = data_bytes;
  CSampleFeed feed(wave);
  std::vector<uint32_t> frames;
  const unsigned char* expected = data.data();
  // The bound stops a feed that never answers 0 from hanging the test; its long list would then
  // fail the comparison.
  for (int guard = 0; guard < 1000; ++guard) {
    const unsigned char* block = nullptr;
    uint32_t n = feed.NextBlock(&block);
    frames.push_back(n);
    if (n == 0) break;
    EXPECT_EQ(block, expected) << "blocks follow each other without gaps";
    expected += n * channels * (bits / 8);
  }
  return frames;
}

TEST(SampleFeedTest, BlocksOf1024FramesFromTheFirstSample) {
  struct Case {
    uint32_t channels, bits, bytes;
    std::vector<uint32_t> frames;
  };
  // Stereo 16-bit frames take 4 bytes, so 4098 bytes hold 1024 frames and the 2 left over are
  // dropped, while 4100 hold one frame more. An exact multiple such as 8192 still ends with its
  // own 0.
  const Case cases[] = {
      {1, 16, 3000, {1024, 476, 0}},
      {2, 16, 4100, {1024, 1, 0}},
      {2, 16, 4098, {1024, 0}},
      {2, 16, 8192, {1024, 1024, 0}},
      {2, 16, 0, {0}},
      {2, 16, 3, {0}},
      {1, 8, 2500, {1024, 1024, 452, 0}},
      {2, 8, 2049, {1024, 0}},
      {6, 16, 6 * 2 * 1500 + 5, {1024, 476, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Schedule(c.channels, c.bits, c.bytes), c.frames)
        << c.channels << " channels, " << c.bits << " bits, " << c.bytes << " bytes";
  }
}

TEST(SampleFeedTest, SampleValues) {
  const unsigned char low[] = {0x00, 0x80};
  const unsigned char high[] = {0xFF, 0x7F};
  const unsigned char zero[] = {0x00, 0x00};
  const unsigned char minus_one[] = {0xFF, 0xFF};
  EXPECT_EQ(Sample16(low), -1.0f);
  EXPECT_EQ(Sample16(high), 0.999969482421875f);
  EXPECT_EQ(Sample16(zero), 0.0f);
  EXPECT_EQ(Sample16(minus_one), -1.0f / 32768);
  const unsigned char u0 = 0x00, u128 = 0x80, u255 = 0xFF, u1 = 0x01;
  EXPECT_EQ(Sample8(&u0), -1.0f);
  EXPECT_EQ(Sample8(&u128), 0.0f);
  EXPECT_EQ(Sample8(&u255), 0.9921875f);
  EXPECT_EQ(Sample8(&u1), -0.9921875f);
}

// Converts one frame whose samples are 1, 2, 3, ... (as 16-bit values) and
// answers which source sample each stream channel received.
std::vector<int> ConvertedOrder(uint32_t channels, uint32_t bits) {
  std::vector<unsigned char> frame;
  for (uint32_t c = 0; c < channels; ++c) {
    if (bits == 16) {
      frame.push_back(static_cast<unsigned char>(c + 1));
      frame.push_back(0);
    } else {
      // 8-bit samples are unsigned around 128, so this is the value c + 1 above silence.
      frame.push_back(static_cast<unsigned char>(128 + c + 1));
    }
  }
  WaveImage wave;
  wave.channels = channels;
  wave.sample_rate = 44100;
  wave.bits_per_sample = bits;
  wave.data = frame.data();
  wave.data_size = static_cast<uint32_t>(frame.size());
  CSampleFeed feed(wave);
  // -9 lies outside the sample range, so a channel Convert never writes shows up as a wrong index.
  std::vector<float> storage(channels, -9.0f);
  std::vector<float*> pointers;
  for (float& f : storage) pointers.push_back(&f);
  const unsigned char* block = nullptr;
  EXPECT_EQ(feed.NextBlock(&block), 1u);
  feed.Convert(block, 1, pointers.data());
  std::vector<int> order;
  float unit = bits == 16 ? 1.0f / 32768 : 1.0f / 128;
  // Dividing by the unit recovers the sample's number, 0.5 rounds it before the cast truncates,
  // and taking 1 off gives the source channel: 3 / 32768 becomes 3, then channel 2.
  for (float f : storage) order.push_back(static_cast<int>(f / unit + 0.5f) - 1);
  return order;
}

TEST(SampleFeedTest, EveryChannelGoesToItsVorbisPosition) {
  EXPECT_EQ(ConvertedOrder(1, 16), (std::vector<int>{0}));
  EXPECT_EQ(ConvertedOrder(2, 16), (std::vector<int>{0, 1}));
  EXPECT_EQ(ConvertedOrder(2, 8), (std::vector<int>{0, 1}));
  // WAVE FL FR FC -> Vorbis FL FC FR.
  EXPECT_EQ(ConvertedOrder(3, 16), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(ConvertedOrder(4, 16), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ConvertedOrder(5, 8), (std::vector<int>{0, 2, 1, 3, 4}));
  // WAVE FL FR FC LFE BL BR -> Vorbis FL FC FR BL BR LFE.
  EXPECT_EQ(ConvertedOrder(6, 16), (std::vector<int>{0, 2, 1, 4, 5, 3}));
  EXPECT_EQ(ConvertedOrder(7, 16), (std::vector<int>{0, 2, 1, 5, 6, 4, 3}));
  EXPECT_EQ(ConvertedOrder(8, 16), (std::vector<int>{0, 2, 1, 6, 7, 4, 5, 3}));
  // Above eight channels there is no reordering table, so the order stays as it was.
  EXPECT_EQ(ConvertedOrder(9, 8), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace tunepress
