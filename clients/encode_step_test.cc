// The steps of an encoding thread, on a thread of the test's own.
#include "clients/encode_step.h"

#include <thread>

#include "clients/ogg_encoder_test_fixture.h"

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

}  // namespace
