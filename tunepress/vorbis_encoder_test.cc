// Tunepress as the program sees it: loaded from bin/, reached through
// CreateInterface and IOggEncoder only, filling an IMemorySlots of the caller.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface_id.h"
#include "ogg_encoder_interface.h"
#include "testing/test_system.h"
#include "testing/vorbis_support.h"

namespace tunepress_test {
namespace {

using namespace test_support;

// Gives each test its own library handle and one encoder holding a single reference. A test that
// calls AddRef must release as often itself, because TearDown expects its own Release to bring the
// count to 0.
class TunepressTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.ok()) << "bin/Tunepress.so or its export is missing";
    encoder_ = library_.CreateEncoder();
    ASSERT_NE(encoder_, nullptr);
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test body but not TearDown, so encoder_ may still be
    // null here.
    if (encoder_ != nullptr) {
      EXPECT_EQ(encoder_->Release(), 0);
    }
  }

  bool Encode(const Bytes& image, float quality, RecordingMemory* out) {
    return encoder_->Encode(image.data(), static_cast<int32_t>(image.size()), quality, out);
  }

  TunepressLibrary library_;
  IOggEncoder* encoder_ = nullptr;
};

// Builds a complete image of the test signal. Any width but 16 gets 8-bit sample data, so bits
// should be 8 or 16 for the header and the data to agree.
Bytes ToneWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  WaveLayout layout;
  layout.channels = channels;
  layout.sample_rate = rate;
  layout.bits = bits;
  layout.data =
      bits == 16 ? Pcm16(frames, channels, TestSignal) : Pcm8(frames, channels, TestSignal);
  return MakeWave(layout);
}

// The samples of a channel as the encoder sees them.
std::vector<float> SourceChannel(const Bytes& data, uint32_t channels, uint32_t bits,
                                 uint32_t channel) {
  std::vector<float> out;
  uint32_t bytes = bits / 8;
  // Starts at the channel's first sample and steps by whole frames: channel 1 of 16-bit stereo is
  // read at offsets 2, 6, 10 and so on. A sample cut short by the end of the data is left out.
  for (size_t at = channel * bytes; at + bytes <= data.size(); at += channels * bytes) {
    if (bits == 16) {
      // The bytes are little-endian and the cast to int16_t restores the sign: 0x00 0x80 make
      // 0x8000, which becomes -32768 and scales to -1.0.
      out.push_back(static_cast<int16_t>(data[at] | (data[at + 1] << 8)) / 32768.0f);
    } else {
      // 8-bit samples are unsigned with silence at 128, so 0 gives -1.0, 128 gives 0.0 and 255
      // gives about 0.992.
      out.push_back((data[at] - 128) / 128.0f);
    }
  }
  return out;
}

TEST_F(TunepressTest, InterfaceObjectsAndReferences) {
  EXPECT_EQ(encoder_->GetFixedValue(), 100);
  // The object arrives with a count of 1, so the first AddRef answers 2. The two releases below
  // bring it back to the one reference that TearDown drops.
  EXPECT_EQ(encoder_->AddRef(), 2);
  EXPECT_EQ(encoder_->AddRef(), 3);
  EXPECT_EQ(encoder_->Release(), 2);
  EXPECT_EQ(encoder_->Release(), 1);

  // Counts belong to the object: the second encoder reaches 0 while the first still holds its
  // reference.
  IOggEncoder* second = library_.CreateEncoder();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, encoder_);
  EXPECT_EQ(second->GetFixedValue(), 100);
  EXPECT_EQ(second->Release(), 0);

  InterfaceId other = kOggEncoderId;
  // One flipped bit in the last byte, and below in the first word, must be enough for a refusal,
  // so a comparison that skips either end of the identifier fails here.
  other.data4[7] ^= 1;
  EXPECT_EQ(library_.Create(&other), nullptr);
  InterfaceId first_word = kOggEncoderId;
  first_word.data1 ^= 0x80000000u;
  EXPECT_EQ(library_.Create(&first_word), nullptr);
}

TEST_F(TunepressTest, RefusesBadArgumentsBeforeLookingAtTheImage) {
  // An image pointer into a page that cannot be read: looking at it crashes.
  const void* guard = MakeUnreadablePage();
  ASSERT_NE(guard, nullptr);
  const auto* unreadable = static_cast<const unsigned char*>(guard);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last two values are the nearest floats outside the range on either side, so a check with a
  // tolerance would let them through. NaN makes both comparisons false, which refuses it only
  // because Encode negates the whole range test.
  const float refused[] = {-0.01f,
                           1.01f,
                           nan,
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(),
                           std::nextafter(1.0f, 2.0f),
                           -std::numeric_limits<float>::denorm_min()};
  for (float quality : refused) {
    RecordingMemory out;
    EXPECT_FALSE(encoder_->Encode(unreadable, 1000, quality, &out)) << quality;
    EXPECT_TRUE(out.calls.empty());
  }
  Bytes image = ToneWave(2, 44100, 16, 100);
  RecordingMemory out;
  EXPECT_FALSE(encoder_->Encode(nullptr, 1000, 0.4f, &out));
  // The bad sizes come with the unreadable page as well, so a size check made only after a look at
  // the image would crash.
  EXPECT_FALSE(encoder_->Encode(unreadable, 0, 0.4f, &out));
  EXPECT_FALSE(encoder_->Encode(unreadable, -5, 0.4f, &out));
  // Image, size and quality are all good here, which leaves the null result as the only reason to
  // refuse.
  EXPECT_FALSE(encoder_->Encode(image.data(), static_cast<int32_t>(image.size()), 0.4f, nullptr));
  EXPECT_TRUE(out.calls.empty());
  ReleaseUnreadablePage(guard);
}

TEST_F(TunepressTest, QualityBoundsAreAccepted) {
  Bytes image = ToneWave(2, 44100, 16, 5000);
  // 0.01f lies slightly below 0.01, and a hundred times it rounds to 1.0f rather than past it.
  // Negative zero compares equal to zero and so passes the lower bound.
  for (float quality : {0.0f, 1.0f, 100 * 0.01f, -0.0f}) {
    RecordingMemory out;
    ASSERT_TRUE(Encode(image, quality, &out)) << quality;
    DecodedStream decoded;
    ASSERT_TRUE(DecodeOgg(out.bytes, &decoded));
    EXPECT_EQ(decoded.samples[0].size(), 5000u);
  }
}

TEST_F(TunepressTest, FillsTheResultOnlyThroughAllocGetSizeGetData) {
  Bytes image = ToneWave(2, 44100, 16, 3000);
  RecordingMemory out;
  out.bytes.assign(10, 0x55);  // what was there before is replaced
  ASSERT_TRUE(Encode(image, 0.4f, &out));
  // The order is part of the check: the size granted and the data pointer are asked for only after
  // Alloc, and each call is made once.
  EXPECT_EQ(out.calls, (std::vector<std::string>{"Alloc", "GetSize", "GetData"}));
  std::vector<PageInfo> pages;
  EXPECT_TRUE(ParsePages(out.bytes, &pages));

  RecordingMemory failing;
  failing.fail_alloc = true;
  EXPECT_FALSE(Encode(image, 0.4f, &failing));
  // After a failed Alloc neither the size nor the pointer may be asked for.
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"Alloc"}));
}

TEST_F(TunepressTest, RefusedImagesLeaveTheResultUntouched) {
  WaveLayout list;
  list.data = Pcm16(100, 2, TestSignal);
  list.extra_tag = "LIST";
  WaveLayout floats = list;
  // Cleared so that the format tag is the only thing wrong with this image; the copy would
  // otherwise carry the LIST chunk along.
  floats.extra_tag.clear();
  floats.format_tag = 3;
  Bytes truncated = ToneWave(2, 44100, 16, 100);
  truncated.resize(truncated.size() - 1);  // the data chunk reaches beyond the end
  WaveLayout huge_rate = floats;
  // Back to the PCM tag, so that the sample rate alone causes the refusal.
  huge_rate.format_tag = 1;
  huge_rate.sample_rate = 0x7FFFFFFF;  // libvorbis has no setup for it
  for (const Bytes& image : {MakeWave(list), MakeWave(floats), truncated, MakeWave(huge_rate)}) {
    RecordingMemory out;
    out.bytes.assign(3, 0x77);
    EXPECT_FALSE(Encode(image, 0.4f, &out));
    // Holds for a refusal by the codec too, since Encode calls Alloc only once the whole stream
    // exists.
    EXPECT_TRUE(out.calls.empty());
    EXPECT_EQ(out.bytes, Bytes(3, 0x77));
  }
}

TEST_F(TunepressTest, FactChunkIsSkipped) {
  WaveLayout layout;
  layout.fact = true;
  layout.data = Pcm16(2000, 2, TestSignal);
  RecordingMemory out;
  ASSERT_TRUE(Encode(MakeWave(layout), 0.4f, &out));
  DecodedStream decoded;
  ASSERT_TRUE(DecodeOgg(out.bytes, &decoded));
  // Exactly 2000 frames shows that the data chunk was found behind the fact chunk, with no chunk
  // bytes taken for samples.
  EXPECT_EQ(decoded.samples[1].size(), 2000u);
}

// One source format with the lowest signal-to-noise ratio accepted for its channels; the LFE
// channel of the 5.1 case has a bound of its own.
struct RoundTripCase {
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
  uint32_t frames;
  double min_snr_db;
};

TEST_F(TunepressTest, DecodesToTheSourceAtQuality04) {
  // Quality 0.4 gives about 27 to 33 dB on these signals. The LFE channel of
  // a 5.1 stream is low-passed and coarser (about 14 dB).
  constexpr double kLfeSnrDb = 8.0;
  const RoundTripCase cases[] = {
      {2, 44100, 16, 44100 * 2, 20.0}, {1, 22050, 16, 30000, 20.0}, {1, 22050, 8, 30000, 20.0},
      {2, 44100, 8, 20000, 20.0},      {6, 44100, 16, 20000, 20.0},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
    WaveLayout layout;
    layout.channels = c.channels;
    layout.sample_rate = c.rate;
    layout.bits = c.bits;
    // The LFE channel of a 5.1 source (WAVE channel 3) is band-limited by
    // the encoder, so it carries a low tone.
    auto signal = [&c](uint32_t frame, uint32_t channel) {
      if (c.channels == 6 && channel == 3) {
        return 0.5 * std::sin(2.0 * M_PI * 50.0 * frame / c.rate);
      }
      return TestSignal(frame, channel);
    };
    layout.data =
        c.bits == 16 ? Pcm16(c.frames, c.channels, signal) : Pcm8(c.frames, c.channels, signal);
    RecordingMemory out;
    ASSERT_TRUE(Encode(MakeWave(layout), 40 * 0.01f, &out));
    DecodedStream decoded;
    ASSERT_TRUE(DecodeOgg(out.bytes, &decoded));
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, static_cast<long>(c.rate));
    // Channels of more than two go to their Vorbis positions.
    const std::vector<int> six = {0, 2, 1, 4, 5, 3};
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      // Maps a decoded channel to its WAVE channel: decoded channel 1, the centre, is compared
      // with source channel 2, and decoded channel 5, the LFE, with source channel 3. Mono and
      // stereo keep their order.
      uint32_t source = c.channels == 6 ? static_cast<uint32_t>(six[ch]) : ch;
      std::vector<float> reference = SourceChannel(layout.data, c.channels, c.bits, source);
      // The lengths must agree before the two signals are compared sample by sample.
      ASSERT_EQ(decoded.samples[ch].size(), c.frames);
      // A misplaced channel would compare two unrelated tones (below 0 dB).
      double bound = c.channels == 6 && ch == 5 ? kLfeSnrDb : c.min_snr_db;
      EXPECT_GT(SnrDb(reference, decoded.samples[ch]), bound) << "channel " << ch;
    }
  }
}

TEST_F(TunepressTest, FrameCountsOfShortFeeds) {
  struct Case {
    uint16_t channels;
    size_t data_bytes;
    size_t frames;
  };
  // 3000 mono bytes feed 1024 + 476 frames; 4100 stereo bytes 1024 + 1; with
  // 4098 the last 2 bytes make no frame; no data gives an empty stream.
  const Case cases[] = {{1, 3000, 1500}, {2, 4100, 1025}, {2, 4098, 1024}, {2, 0, 0}};
  for (const Case& c : cases) {
    WaveLayout layout;
    layout.channels = c.channels;
    // Makes one frame more than the whole frames in data_bytes, so that the resize below only cuts
    // and does not pad with zeros. For 4098 bytes that is 4098 / 2 / 2 + 1 = 1025 frames or 4100
    // bytes, cut by 2.
    layout.data =
        Pcm16(static_cast<uint32_t>(c.data_bytes / 2 / c.channels + 1), c.channels, TestSignal);
    layout.data.resize(c.data_bytes);
    RecordingMemory out;
    ASSERT_TRUE(Encode(MakeWave(layout), 0.4f, &out)) << c.data_bytes;
    DecodedStream decoded;
    ASSERT_TRUE(DecodeOgg(out.bytes, &decoded)) << c.data_bytes;
    // In the case without data the channel count can come from the stream headers alone.
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.samples[0].size(), c.frames) << c.data_bytes;
  }
}

TEST_F(TunepressTest, HeadersOnTheirOwnPagesThenAudioUpToOneFinalEosPage) {
  // No audio, a single frame, exactly one block of 1024 frames, and three seconds (132300 frames)
  // that spread over many blocks.
  for (uint32_t frames : {0u, 1u, 1024u, 44100u * 3}) {
    SCOPED_TRACE(frames);
    RecordingMemory out;
    ASSERT_TRUE(Encode(ToneWave(2, 44100, 16, frames), 0.4f, &out));
    std::vector<PageInfo> pages;
    ASSERT_TRUE(ParsePages(out.bytes, &pages)) << "whole pages with good checksums, nothing else";
    // The least possible is the identification page, one page for the other two headers and one
    // audio page.
    ASSERT_GE(pages.size(), 3u);
    // The identification packet alone on the first page.
    EXPECT_TRUE(pages[0].bos);
    EXPECT_EQ(pages[0].packets_ending, 1);
    EXPECT_EQ(pages[0].granule, 0);
    // Comment and codebooks complete on the following header pages, whose
    // last one ends exactly with the codebook packet.
    size_t packets = 1;
    // Counts the header packets that have ended, starting with the identification packet on page
    // 0. If page 1 ends both remaining packets, the count goes from 1 to 3 and first_audio stops
    // at 2; a page on which no packet ends adds nothing.
    size_t first_audio = 1;
    while (packets < 3 && first_audio < pages.size()) {
      EXPECT_EQ(pages[first_audio].granule, 0);
      packets += static_cast<size_t>(pages[first_audio].packets_ending);
      ++first_audio;
    }
    // A count above 3 would mean that an audio packet ends on the last header page.
    EXPECT_EQ(packets, 3u);
    ASSERT_LT(first_audio, pages.size());
    EXPECT_FALSE(pages[first_audio].continued) << "audio begins on a page of its own";
    size_t eos_pages = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].serial, pages[0].serial);
      // Numbers run from 0 without a gap across headers and audio alike, as a decoder needs to
      // notice a lost page.
      EXPECT_EQ(pages[i].sequence, i);
      EXPECT_EQ(pages[i].bos, i == 0);
      if (pages[i].eos) ++eos_pages;
    }
    EXPECT_EQ(eos_pages, 1u);
    EXPECT_TRUE(pages.back().eos);
    // The granule position of a Vorbis page counts frames, and on the last page it tells the
    // decoder where to trim the final block. A source of 1 frame must therefore end at 1, not at a
    // block's length.
    EXPECT_EQ(pages.back().granule, static_cast<int64_t>(frames));
    EXPECT_EQ(pages.back().offset + pages.back().length, out.bytes.size());
  }
}

TEST_F(TunepressTest, ChunkSizesBeyondTheImageAreNeverFollowed) {
  // Every cut-short copy of a valid image, each in a heap block of exactly
  // its size, is refused (the sanitizer build catches any read beyond it).
  WaveLayout layout;
  layout.fact = true;
  layout.data = Pcm16(64, 2, TestSignal);
  Bytes image = MakeWave(layout);
  // Tries the lengths 1, 8, 15 and so on, all short of the full image. As 7 is odd, the cuts fall
  // at every position within a 4-byte field, in the chunk headers as well as in the samples.
  for (size_t length = 1; length < image.size(); length += 7) {
    std::vector<unsigned char> cut(image.begin(), image.begin() + static_cast<long>(length));
    // Spare capacity behind the data would belong to the same heap block and could hide a read
    // past the end.
    cut.shrink_to_fit();
    RecordingMemory out;
    EXPECT_FALSE(Encode(cut, 0.4f, &out)) << length;
    EXPECT_TRUE(out.calls.empty());
  }
}

}  // namespace
}  // namespace tunepress_test
