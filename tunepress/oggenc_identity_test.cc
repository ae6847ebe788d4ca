// Tunepress against oggenc (vorbis-tools), the reference encoder built on the
// same libvorbis: at the same quality and serial number the streams must be
// the same bytes. Skipped where oggenc is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ogg_encoder_interface.h"
#include "testing/test_support.h"
#include "tunepress/oggenc_quality.h"
#include "tunepress/test_support.h"

namespace tunepress_test {
namespace {

constexpr const char kOggenc[] = "/usr/bin/oggenc";

// Reads the stream serial number, stored little-endian in bytes 14 to 17 of an Ogg page header.
// The top byte is widened before its shift, which could otherwise reach the sign bit of an int.
// Shorter input gives 0.
uint32_t FirstPageSerial(const Bytes& ogg) {
  return ogg.size() < 18 ? 0
                         : static_cast<uint32_t>(ogg[14] | (ogg[15] << 8) | (ogg[16] << 16) |
                                                 (static_cast<uint32_t>(ogg[17]) << 24));
}

// One generated WAV and its quality in hundredths. The frame count is taken before cut_bytes is
// removed.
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
  // Two stereo cases sit at the edge of a block: 1026 frames of 4 bytes less 4 leave 4100 bytes, a
  // full block of 1024 frames and one more; 1025 frames less 2 leave 4098, a full block and half a
  // frame.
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

    IOggEncoder* encoder = library.CreateEncoder();
    ASSERT_NE(encoder, nullptr);
    RecordingMemory ours;
    bool encoded =
        encoder->Encode(image.data(), static_cast<int32_t>(image.size()), quality, &ours);
    // Released before the assertion, which would leave the test on failure and leak the encoder.
    encoder->Release();
    ASSERT_TRUE(encoded);

    std::string wav = folder.Path("in.wav");
    std::string ogg = folder.Path("out.ogg");
    ASSERT_TRUE(WriteFileBytes(wav, image));
    std::string q = OggencQuality(quality);
    // OggencQuality has no text for some ratios, so a new case must use a ratio it can express,
    // such as 50, which gives "5".
    ASSERT_FALSE(q.empty());
    // The serial number is in every page header and enters the page checksum, so oggenc is given
    // the one from the stream just made.
    std::string command = std::string(kOggenc) + " -Q -q " + q + " --serial " +
                          std::to_string(FirstPageSerial(ours.bytes)) + " -o '" + ogg + "' '" +
                          wav + "'";
    // Every case writes to the same path, so a failed run must stop here, before the previous
    // case's stream could be read as this one's.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Bytes theirs;
    ASSERT_TRUE(ReadFileBytes(ogg, &theirs));
    // The sizes are printed on failure; the contents are compared as a bool to keep whole streams
    // out of the log.
    EXPECT_EQ(ours.bytes.size(), theirs.size());
    EXPECT_TRUE(ours.bytes == theirs) << "streams differ";
  }
}

}  // namespace
}  // namespace tunepress_test
