// Tunepress's streaming encoder as the program sees it: loaded from bin/,
// reached through CreateInterface and IOggStreamEncoder only, reading the
// header through an IWaveBytes and handing the stream to an IOggSink.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface_id.h"
#include "ogg_encoder_interface.h"
#include "testing/test_system.h"
#include "testing/vorbis_support.h"

namespace tunepress_test {
namespace {

using namespace test_support;

// The image as a file the encoder reads its header from; keeps the furthest
// byte read.
class ImageBytes final : public IWaveBytes {
 public:
  explicit ImageBytes(const Bytes& image) : image_(image) {}
  bool ReadAt(uint32_t offset, void* destination, uint32_t size) override {
    if (offset > image_.size() || size > image_.size() - offset) return false;
    std::copy(image_.begin() + offset, image_.begin() + offset + size,
              static_cast<unsigned char*>(destination));
    furthest = std::max<uint64_t>(furthest, static_cast<uint64_t>(offset) + size);
    return true;
  }
  uint64_t furthest = 0;

 private:
  const Bytes& image_;
};

// Gathers the stream; refuses once `refuse_after` bytes have come.
class Collector final : public IOggSink {
 public:
  bool Write(const unsigned char* data, uint32_t size) override {
    if (bytes.size() + size > refuse_after) return false;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  Bytes bytes;
  size_t refuse_after = SIZE_MAX;
};

class StreamEncoderTest : public testing::Test {
 protected:
  void SetUp() override {
    // One serial number for every encoding, whatever the clock does.
    SetEnv("SOURCE_DATE_EPOCH", "1700000000");
    ASSERT_TRUE(library_.ok()) << "bin/Tunepress.so or its export is missing";
    whole_ = library_.CreateEncoder();
    stream_ = static_cast<IOggStreamEncoder*>(library_.Create(&kOggStreamEncoderId));
    ASSERT_NE(whole_, nullptr);
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    if (whole_ != nullptr) {
      EXPECT_EQ(whole_->Release(), 0);
    }
    if (stream_ != nullptr) {
      EXPECT_EQ(stream_->Release(), 0);
    }
    UnsetEnv("SOURCE_DATE_EPOCH");
  }

  // What Encode answers for the whole image, or false.
  bool EncodeWhole(const Bytes& image, float quality, Bytes* out) {
    RecordingMemory memory;
    if (!whole_->Encode(image.data(), static_cast<int32_t>(image.size()), quality, &memory)) {
      return false;
    }
    *out = memory.bytes;
    return true;
  }

  // The stream encoder's answer for the image fed in pieces of `piece`
  // bytes, or false at the first step that fails. The header is read
  // without touching the samples.
  bool EncodeStreamed(const Bytes& image, float quality, size_t piece, Bytes* out) {
    ImageBytes header(image);
    Collector sink;
    uint32_t offset = 0;
    uint32_t size = 0;
    if (!stream_->Begin(&header, static_cast<uint32_t>(image.size()), quality, &sink, &offset,
                        &size)) {
      return false;
    }
    EXPECT_LE(header.furthest, offset) << "the header reads reached into the samples";
    EXPECT_LE(static_cast<uint64_t>(offset) + size, image.size());
    for (uint32_t at = 0; at < size;) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, size - at));
      if (!stream_->Write(image.data() + offset + at, n)) return false;
      at += n;
    }
    if (!stream_->Finish()) return false;
    *out = sink.bytes;
    return true;
  }

  TunepressLibrary library_;
  IOggEncoder* whole_ = nullptr;
  IOggStreamEncoder* stream_ = nullptr;
};

Bytes Samples(uint16_t channels, uint16_t bits, uint32_t frames) {
  return bits == 16 ? Pcm16(frames, channels, TestSignal) : Pcm8(frames, channels, TestSignal);
}

Bytes Appended(Bytes image, const std::string& tag, const Bytes& body) {
  image.insert(image.end(), tag.begin(), tag.end());
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<unsigned char>(body.size() >> (8 * i)));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// Fed in pieces of any size, the stream is byte for byte the one the whole
// image gives, for every format and arrangement of chunks; what the whole
// image's Encode refuses, Begin refuses.
TEST_F(StreamEncoderTest, PiecesGiveTheBytesOfTheWholeImage) {
  struct Case {
    const char* name;
    Bytes image;
    bool encodable;
  };
  auto layout = [](uint16_t channels, uint32_t rate, uint16_t bits, Bytes data) {
    WaveLayout l;
    l.channels = channels;
    l.sample_rate = rate;
    l.bits = bits;
    l.data = std::move(data);
    return l;
  };
  WaveLayout with_fact = layout(2, 44100, 16, Samples(2, 16, 2500));
  with_fact.fact = true;
  WaveLayout with_list = layout(2, 44100, 16, Samples(2, 16, 2500));
  with_list.extra_tag = "LIST";
  WaveLayout extensible = layout(2, 32000, 16, Samples(2, 16, 1800));
  extensible.extensible = true;
  Bytes odd_stereo = Samples(2, 16, 1025);
  odd_stereo.resize(odd_stereo.size() + 3, 0x40);  // three bytes of a frame that never ends
  Bytes odd_mono8 = Samples(1, 8, 2049);
  // The sampler chunk of a loop, behind the data as most editors write it.
  const Bytes sampler(60, 0);
  std::vector<Case> cases = {
      {"mono 16-bit 44100 Hz, 3000 frames", MakeWave(layout(1, 44100, 16, Samples(1, 16, 3000))),
       true},
      {"stereo 16-bit 44100 Hz, exactly 1024 frames",
       MakeWave(layout(2, 44100, 16, Samples(2, 16, 1024))), true},
      {"stereo 16-bit, an incomplete last frame", MakeWave(layout(2, 44100, 16, odd_stereo)), true},
      {"stereo 8-bit 22050 Hz", MakeWave(layout(2, 22050, 8, Samples(2, 8, 4000))), true},
      {"mono 8-bit 8000 Hz, an odd data size", MakeWave(layout(1, 8000, 8, odd_mono8)), true},
      {"5.1 16-bit 48000 Hz", MakeWave(layout(6, 48000, 16, Samples(6, 16, 1500))), true},
      {"stereo 16-bit 96000 Hz", MakeWave(layout(2, 96000, 16, Samples(2, 16, 5000))), true},
      {"no samples at all", MakeWave(layout(2, 44100, 16, Bytes())), true},
      {"a fact chunk before the data", MakeWave(with_fact), true},
      {"extensible format", MakeWave(extensible), true},
      {"a loop's sampler chunk after the data",
       Appended(MakeWave(layout(2, 44100, 16, Samples(2, 16, 3000))), "smpl", sampler), true},
      {"a LIST chunk after the data",
       Appended(MakeWave(layout(1, 22050, 16, Samples(1, 16, 2000))), "LIST", Bytes(9, 'x')), true},
      {"a LIST chunk before the data", MakeWave(with_list), false},
      {"24-bit samples", MakeWave(layout(2, 44100, 24, Bytes(600, 1))), false},
  };
  Bytes cut = MakeWave(layout(2, 44100, 16, Samples(2, 16, 1000)));
  cut.resize(cut.size() - 1);
  cases.push_back({"a data chunk that reaches beyond the file", cut, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (float quality : {0.4f, 0.0f, 1.0f}) {
      Bytes whole;
      const bool whole_ok = EncodeWhole(c.image, quality, &whole);
      ASSERT_EQ(whole_ok, c.encodable);
      for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{4097}, c.image.size()}) {
        Bytes streamed;
        const bool streamed_ok = EncodeStreamed(c.image, quality, piece, &streamed);
        EXPECT_EQ(streamed_ok, whole_ok) << "quality " << quality << ", pieces of " << piece;
        if (whole_ok && streamed_ok) {
          EXPECT_TRUE(streamed == whole) << "quality " << quality << ", pieces of " << piece;
        }
      }
    }
  }
}

// The arguments Encode refuses are refused before the header is read; a
// sink that refuses, too many bytes or too few end the encoding with false,
// and the next Begin starts afresh.
TEST_F(StreamEncoderTest, RefusalsEndTheEncodingAndTheObjectStaysUsable) {
  WaveLayout l;
  l.data = Samples(2, 16, 6000);
  const Bytes image = MakeWave(l);
  ImageBytes header(image);
  Collector sink;
  uint32_t offset = 0;
  uint32_t size = 0;
  const uint32_t length = static_cast<uint32_t>(image.size());
  for (float quality : {-0.01f, 1.01f}) {
    EXPECT_FALSE(stream_->Begin(&header, length, quality, &sink, &offset, &size));
  }
  EXPECT_FALSE(stream_->Begin(nullptr, length, 0.4f, &sink, &offset, &size));
  EXPECT_FALSE(stream_->Begin(&header, 0, 0.4f, &sink, &offset, &size));
  EXPECT_FALSE(stream_->Begin(&header, length, 0.4f, nullptr, &offset, &size));
  EXPECT_EQ(header.furthest, 0u);
  EXPECT_TRUE(sink.bytes.empty());
  // Write and Finish without a Begin.
  EXPECT_FALSE(stream_->Write(image.data(), 4));
  EXPECT_FALSE(stream_->Finish());

  Bytes whole;
  ASSERT_TRUE(EncodeWhole(image, 0.4f, &whole));
  // Too many bytes.
  ASSERT_TRUE(stream_->Begin(&header, length, 0.4f, &sink, &offset, &size));
  EXPECT_FALSE(stream_->Write(image.data() + offset, size + 1));
  EXPECT_FALSE(stream_->Finish());
  // Too few.
  ASSERT_TRUE(stream_->Begin(&header, length, 0.4f, &sink, &offset, &size));
  ASSERT_TRUE(stream_->Write(image.data() + offset, size - 4));
  EXPECT_FALSE(stream_->Finish());
  // A sink that refuses after the headers.
  Collector refusing;
  refusing.refuse_after = 5000;
  if (stream_->Begin(&header, length, 0.4f, &refusing, &offset, &size)) {
    const bool wrote = stream_->Write(image.data() + offset, size);
    EXPECT_FALSE(wrote && stream_->Finish());
  }
  EXPECT_LE(refusing.bytes.size(), 5000u);
  // A Begin over an unfinished encoding drops it.
  ASSERT_TRUE(stream_->Begin(&header, length, 0.4f, &sink, &offset, &size));
  ASSERT_TRUE(stream_->Write(image.data() + offset, 100));
  Bytes streamed;
  ASSERT_TRUE(EncodeStreamed(image, 0.4f, 777, &streamed));
  EXPECT_TRUE(streamed == whole);
}

}  // namespace
}  // namespace tunepress_test
