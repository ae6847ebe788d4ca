// The steps of an encoding thread, on a thread of the test's own.
#include "clients/encode_step.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "clients/ogg_encoder_test_fixture.h"
#include "testing/wave_builder.h"

namespace {

class EncodeStepTest : public OggEncoderTest {};

std::thread::id g_test_thread;
bool FailOffTheTestThread(int32_t) { return std::this_thread::get_id() != g_test_thread; }

// Memory that runs out on an encoding thread shows nothing there: the
// thread hands the failure back, and the program's thread builds the
// messages of a run that encodes on its own thread.
TEST_F(EncodeStepTest, AThreadOutOfMemoryShowsNothingAndHandsTheFailureBack) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  const int32_t wav_size = static_cast<int32_t>(dir_.Read("se/se001.wav").size());
  dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
  CLinkScript script;
  ASSERT_TRUE(script.Load("Dir.hed"));
  COggEncoder encoder;
  ASSERT_TRUE(encoder.Init(script));
  IOggEncoder* object = encoder.CreateEncoderObject();
  ASSERT_NE(object, nullptr);
  g_test_thread = std::this_thread::get_id();

  // The source's image.
  CFileReader source;
  ASSERT_TRUE(source.Open("se\\se001.wav"));
  CMemory image;
  EncodeOutcome loaded;
  testing::internal::CaptureStderr();
  CMemory::SetAllocationFaultForTesting(&FailOffTheTestThread);
  std::thread([&] { loaded = encode_step::LoadSource(&source, &image); }).join();
  CMemory::SetAllocationFaultForTesting(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(loaded.result, EncodeOutcome::Result::kNoMemoryForSource);
  EXPECT_EQ(loaded.wanted, wav_size);
  int32_t memory_wanted = 0;
  CString message;
  loaded.DescribeFailure("se\\se001.wav", "se\\ogg\\se001.ogg", &memory_wanted, &message);
  EXPECT_EQ(memory_wanted, wav_size);
  EXPECT_STREQ(message.GetText(),
               "CMemoryFile::Load(se\\se001.wav) ファイルのロードに失敗しました");

  // Tunepress's result.
  ASSERT_EQ(encode_step::LoadSource(&source, &image).result, EncodeOutcome::Result::kEncoded);
  EncodeOutcome encoded;
  std::string partial = "not cleared";
  testing::internal::CaptureStderr();
  CMemory::SetAllocationFaultForTesting(&FailOffTheTestThread);
  std::thread([&] {
    encoded = encode_step::EncodeToPartial(object, image, 40, "se\\ogg\\se001.ogg", &partial);
  }).join();
  CMemory::SetAllocationFaultForTesting(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(encoded.result, EncodeOutcome::Result::kNoMemoryForResult);
  EXPECT_GT(encoded.wanted, 0);
  EXPECT_EQ(partial, "");
  EXPECT_EQ(dir_.Names("se/ogg"), std::vector<std::string>{});
  encoded.DescribeFailure("se\\se001.wav", "se\\ogg\\se001.ogg", &memory_wanted, &message);
  EXPECT_EQ(memory_wanted, encoded.wanted);
  EXPECT_STREQ(message.GetText(), "");
  object->Release();
}

// Keeps every piece of sample data it is shown.
class DataCollector final : public IWaveDataObserver {
 public:
  void Observe(const unsigned char* data, uint32_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    largest = std::max(largest, size);
  }
  std::string bytes;
  uint32_t largest = 0;
};

// The largest CMemory allocation made off the test's thread.
std::atomic<int32_t> g_largest_off_thread{0};
bool RecordOffTheTestThread(int32_t size) {
  if (std::this_thread::get_id() != g_test_thread) {
    int32_t seen = g_largest_off_thread.load();
    while (size > seen && !g_largest_off_thread.compare_exchange_weak(seen, size)) {
    }
  }
  return false;  // nothing fails
}

// The bytes of the last Ogg page's header type: 4 marks the end of the stream.
bool EndsWithTheEndOfStream(const std::string& ogg) {
  const size_t last = ogg.rfind("OggS");
  return last != std::string::npos && last + 5 < ogg.size() && (ogg[last + 5] & 4) != 0;
}

class StreamStepTest : public OggEncoderTest {
 protected:
  void SetUp() override {
    OggEncoderTest::SetUp();
    // One serial number for both encodings.
    test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
    dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
    ASSERT_TRUE(script_.Load("Dir.hed"));
    ASSERT_TRUE(encoder_.Init(script_));
    whole_ = encoder_.CreateEncoderObject();
    stream_ = encoder_.CreateStreamEncoderObject();
    ASSERT_NE(whole_, nullptr);
    ASSERT_NE(stream_, nullptr);
    g_test_thread = std::this_thread::get_id();
  }
  void TearDown() override {
    if (whole_ != nullptr) whole_->Release();
    if (stream_ != nullptr) stream_->Release();
    test_support::UnsetEnv("SOURCE_DATE_EPOCH");
    OggEncoderTest::TearDown();
  }

  // A replacement's bytes, by the name the step gave it.
  std::string ReadPartial(const std::string& partial) const {
    std::string path = partial;
    std::replace(path.begin(), path.end(), '\\', '/');
    return dir_.Read(path);
  }

  CLinkScript script_;
  COggEncoder encoder_;
  IOggEncoder* whole_ = nullptr;
  IOggStreamEncoder* stream_ = nullptr;
};

// Read in blocks through small buffers, the file gives the bytes of its
// whole image's encoding, and the observer sees exactly its data chunk, in
// blocks no larger than the read buffer, for files whose data ends on an
// incomplete frame or is followed by the loop's chunk.
TEST_F(StreamStepTest, StreamedFilesGiveTheBytesOfTheirWholeImage) {
  using namespace wave_builder;
  struct Case {
    const char* name;
    Format format;
    std::string samples;
    bool loop;
  };
  std::string odd = Synthesize(kStereo16, 3001, 440, 0.3);
  odd += "\x01\x02\x03";
  const Case cases[] = {
      {"stereo 16-bit, the loop's chunk after the data", kStereo16,
       Synthesize(kStereo16, 5000, 440, 0.2), true},
      {"stereo 16-bit, an incomplete last frame", kStereo16, odd, false},
      {"mono 8-bit", kMono8, Synthesize(kMono8, 7000, 300, 0.5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = PcmWave(c.format, c.samples, c.loop ? &kLoop : nullptr);
    dir_.Write("se/x.wav", image);
    CFileReader source;
    ASSERT_TRUE(source.Open("se\\x.wav"));
    CMemory loaded;
    ASSERT_EQ(encode_step::LoadSource(&source, &loaded).result, EncodeOutcome::Result::kEncoded);
    std::string partial;
    ASSERT_EQ(encode_step::EncodeToPartial(whole_, loaded, 40, "se\\ogg\\x.ogg", &partial).result,
              EncodeOutcome::Result::kEncoded);
    const std::string whole = ReadPartial(partial);
    COggEncoder::Discard(partial);

    DataCollector seen;
    encode_step::Buffers buffers;
    buffers.read_bytes = 1000;
    buffers.write_bytes = 333;
    bool observed = false;
    const EncodeOutcome outcome = encode_step::StreamToPartial(
        stream_, &source, 40, "se\\ogg\\x.ogg", platform::Durability::kLeftToCaller, &seen, buffers,
        &partial, &observed);
    ASSERT_EQ(outcome.result, EncodeOutcome::Result::kEncoded);
    EXPECT_TRUE(ReadPartial(partial) == whole);
    COggEncoder::Discard(partial);
    EXPECT_TRUE(observed);
    EXPECT_TRUE(seen.bytes == c.samples);
    EXPECT_LE(seen.largest, 1000u);
    EXPECT_EQ(dir_.Names("se/ogg"), std::vector<std::string>{});
  }
}

// A ten-minute file streams through the thread's buffers: no allocation of
// the step is larger than they are, and the Ogg file is complete.
TEST_F(StreamStepTest, ALongFileNeedsNoMoreThanTheBuffers) {
  using namespace wave_builder;
  constexpr uint32_t kFrames = 600 * 8000;
  const Format format{1, 1, 8000, 8};
  dir_.Write("se/long.wav", PcmWave(format, Synthesize(format, kFrames, 220, 0.2)));
  EncodeWork work;
  work.source.reset(new CFileReader);
  ASSERT_TRUE(work.source->Open("se\\long.wav"));
  work.ratio = 40;
  work.ogg_path = "se\\ogg\\long.ogg";
  DataCollector seen;
  work.data_observer = &seen;
  encode_step::Buffers buffers;
  buffers.read_bytes = 4096;
  buffers.write_bytes = 4096;
  g_largest_off_thread = 0;
  CMemory::SetAllocationFaultForTesting(&RecordOffTheTestThread);
  std::thread([&] { encode_step::EncodeFile(whole_, stream_, &work, buffers); }).join();
  CMemory::SetAllocationFaultForTesting(nullptr);
  ASSERT_TRUE(work.succeeded());
  EXPECT_GT(g_largest_off_thread.load(), 0);
  EXPECT_LE(g_largest_off_thread.load(), 4096);
  EXPECT_TRUE(work.data_observed);
  EXPECT_EQ(seen.bytes.size(), kFrames);
  EXPECT_TRUE(EndsWithTheEndOfStream(ReadPartial(work.partial)));
  COggEncoder::Discard(work.partial);
}

}  // namespace
