// Tunepress against oggenc (vorbis-tools), the reference encoder, run on the
// same libvorbis (the shared build of Tunepress's own, from
// TUNEPRESS_OGGENC_LIBRARY_PATH): at the same quality and serial number the
// streams must be the same bytes. Skipped where oggenc is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ogg_encoder_interface.h"
#include "testing/test_support.h"
#include "testing/vorbis_support.h"
#include "tunepress/oggenc_quality.h"

namespace tunepress_test {
namespace {

using namespace test_support;

constexpr const char kOggenc[] = "/usr/bin/oggenc";

uint32_t FirstPageSerial(const Bytes& ogg) {
  return ogg.size() < 18 ? 0
                         : static_cast<uint32_t>(ogg[14] | (ogg[15] << 8) | (ogg[16] << 16) |
                                                 (static_cast<uint32_t>(ogg[17]) << 24));
}

// The WAV image at `wav` (the bytes `image`) encoded at `quality` by
// Tunepress into *ours, and by oggenc at "-q `q`" with the serial number of
// Tunepress's stream into *theirs (via the file `ogg`).
void EncodeWithBoth(TunepressLibrary& library, const Bytes& image, const std::string& wav,
                    float quality, const std::string& q, const std::string& ogg, Bytes* ours,
                    Bytes* theirs) {
  IOggEncoder* encoder = library.CreateEncoder();
  ASSERT_NE(encoder, nullptr);
  RecordingMemory memory;
  bool encoded =
      encoder->Encode(image.data(), static_cast<int32_t>(image.size()), quality, &memory);
  encoder->Release();
  ASSERT_TRUE(encoded);
  *ours = memory.bytes;
  std::string command = std::string("LD_LIBRARY_PATH='") + TUNEPRESS_OGGENC_LIBRARY_PATH + "' " +
                        kOggenc + " -Q -q " + q + " --serial " +
                        std::to_string(FirstPageSerial(*ours)) + " -o '" + ogg + "' '" + wav + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(ReadFileBytes(ogg, theirs));
}

struct IdentityCase {
  const char* name;
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
  uint32_t frames;
  int ratio;
  bool fact;
  size_t cut_bytes;  // bytes taken off the data, for incomplete last frames
};

TEST(OggencIdentityTest, SameBytesAsOggencAtTheSameQualityAndSerial) {
  if (::access(kOggenc, X_OK) != 0) GTEST_SKIP() << "oggenc is not installed";
  TunepressLibrary library;
  ASSERT_TRUE(library.ok());
  test_support::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const IdentityCase cases[] = {
      {"stereo 44100 ratio 40", 2, 44100, 16, 44100 * 2 + 333, 40, false, 0},
      {"mono 22050 ratio 0", 1, 22050, 16, 20000, 0, false, 0},
      {"stereo 22050 8-bit ratio 100", 2, 22050, 8, 15000, 100, false, 0},
      {"mono 8-bit ratio 50", 1, 44100, 8, 12345, 50, false, 0},
      {"stereo ratio 60 with fact", 2, 44100, 16, 9000, 60, true, 0},
      {"3000 mono bytes", 1, 44100, 16, 1500, 40, false, 0},
      {"4100 stereo bytes", 2, 44100, 16, 1026, 40, false, 4},
      {"4098 stereo bytes", 2, 44100, 16, 1025, 40, false, 2},
      {"exactly two blocks", 2, 44100, 16, 2048, 73, false, 0},
      {"six channels", 6, 44100, 16, 10000, 40, false, 0},
      {"three channels", 3, 44100, 16, 5000, 40, false, 0},
      {"eight channels", 8, 48000, 16, 5000, 40, false, 0},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    WaveLayout layout;
    layout.channels = c.channels;
    layout.sample_rate = c.rate;
    layout.bits = c.bits;
    layout.fact = c.fact;
    layout.data = c.bits == 16 ? Pcm16(c.frames, c.channels, TestSignal)
                               : Pcm8(c.frames, c.channels, TestSignal);
    layout.data.resize(layout.data.size() - c.cut_bytes);
    Bytes image = MakeWave(layout);
    const float quality = static_cast<float>(c.ratio) * 0.01f;

    std::string wav = folder.Path("in.wav");
    std::string ogg = folder.Path("out.ogg");
    ASSERT_TRUE(WriteFileBytes(wav, image));
    std::string q = OggencQuality(quality);
    ASSERT_FALSE(q.empty());
    Bytes ours;
    Bytes theirs;
    ASSERT_NO_FATAL_FAILURE(EncodeWithBoth(library, image, wav, quality, q, ogg, &ours, &theirs));
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs) << "streams differ";
  }
}

// Every ratio the link script can give, 0 to 100, on one short stereo
// source. For 13 of them no "-q" text makes oggenc arrive at Tunepress's
// float (OggencQuality answers empty): oggenc cannot be asked for that
// quality, and the ratio is only checked to be one of those.
TEST(OggencIdentityTest, EveryRatioGivesOggencsBytesWhereATextReachesItsQuality) {
  if (::access(kOggenc, X_OK) != 0) GTEST_SKIP() << "oggenc is not installed";
  TunepressLibrary library;
  ASSERT_TRUE(library.ok());
  test_support::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  WaveLayout layout;
  layout.data = Pcm16(3000, 2, TestSignal);
  const Bytes image = MakeWave(layout);
  const std::string wav = folder.Path("in.wav");
  const std::string ogg = folder.Path("out.ogg");
  ASSERT_TRUE(WriteFileBytes(wav, image));

  std::vector<int> unreachable;
  for (int ratio = 0; ratio <= 100; ++ratio) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    const float quality = static_cast<float>(ratio) * 0.01f;
    const std::string q = OggencQuality(quality);
    if (q.empty()) {
      unreachable.push_back(ratio);
      continue;
    }
    ASSERT_EQ(OggencQualityOf(q.c_str()), quality) << q;

    Bytes ours;
    Bytes theirs;
    ASSERT_NO_FATAL_FAILURE(EncodeWithBoth(library, image, wav, quality, q, ogg, &ours, &theirs));
    EXPECT_TRUE(ours == theirs) << "streams differ at -q " << q;
  }
  EXPECT_EQ(unreachable, (std::vector<int>{3, 6, 12, 24, 47, 48, 49, 81, 83, 85, 94, 96, 98}));
}

// oggenc's reading of its text, on ratios where reading the text as a
// double would give another answer: "9.4" reads as a float a step below 9.4,
// whose tenth is not ratio 94's quality, and "2.9" misses ratio 29's.
TEST(OggencQualityTest, TextIsReadAsOggencReadsIt) {
  auto quality = [](int ratio) { return static_cast<float>(ratio) * 0.01f; };
  EXPECT_NE(OggencQualityOf("9.4"), quality(94));
  EXPECT_EQ(OggencQuality(quality(94)), "");
  EXPECT_NE(OggencQualityOf("2.9"), quality(29));
  EXPECT_EQ(OggencQuality(quality(29)), "2.8999999");
  EXPECT_EQ(OggencQualityOf("0.9"), quality(9));
  EXPECT_EQ(OggencQuality(quality(9)), "0.9");
  EXPECT_EQ(OggencQuality(quality(50)), "5");
}

}  // namespace
}  // namespace tunepress_test
