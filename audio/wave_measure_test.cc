#include "audio/wave_measure.h"

#include <gtest/gtest.h>

#include <string>

#include "base/file_reader.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

TEST(WaveMeasureTest, TheFileAndItsImageMeasureAlike) {
  const std::string bytes = PcmWave(kStereo16, Synthesize(kStereo16, 30000, 440, 0.1));
  test_support::TempFolder dir;
  dir.Write("a.wav", bytes);
  test_support::ScopedCurrentFolder inside(dir.path());
  CFileReader reader;
  ASSERT_TRUE(reader.Open(CString("a.wav")));
  const char* failure = nullptr;
  std::unique_ptr<CWaveFile> wave = CWaveFile::ReadFrom(reader, &failure);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->data_offset, 44u);
  EXPECT_EQ(wave->data_size, 30000u * 4);
  AudioMeasurement from_file;
  AudioMeasurement from_image;
  ASSERT_EQ(MeasureWaveData(reader, *wave, -60, &from_file), MeasureResult::kMeasured);
  ASSERT_EQ(MeasureWaveImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             *wave, -60, &from_image),
            MeasureResult::kMeasured);
  EXPECT_EQ(from_file.frames, 30000u);
  EXPECT_DOUBLE_EQ(from_file.lufs, from_image.lufs);
  EXPECT_DOUBLE_EQ(from_file.true_peak_dbtp, from_image.true_peak_dbtp);
  EXPECT_EQ(from_file.clip_run, from_image.clip_run);

  // An image shorter than its data chunk, and a format that is not PCM.
  EXPECT_EQ(MeasureWaveImage(reinterpret_cast<const unsigned char*>(bytes.data()), 100, *wave, -60,
                             &from_image),
            MeasureResult::kReadFailed);
  CWaveFile float_wave = *wave;
  float_wave.encodable = false;
  EXPECT_EQ(MeasureWaveData(reader, float_wave, -60, &from_file), MeasureResult::kNotPcm);
}

// The file's bytes as a reader in blocks hands them over: any block size,
// header and trailing chunk included, gives the measurement of the whole
// data; a block missing from the data, or the end missing, is a failed
// read.
TEST(WaveMeasureTest, BlocksOfTheFileInOrderMeasureAsTheWholeData) {
  const std::string bytes =
      PcmWave(kStereo16, Synthesize(kStereo16, 30000, 440, 0.1)) + std::string("smpl", 4);
  const unsigned char* image = reinterpret_cast<const unsigned char*>(bytes.data());
  CWaveFile wave;
  wave.channels = 2;
  wave.sample_rate = 44100;
  wave.bits_per_sample = 16;
  wave.encodable = true;
  wave.data_offset = 44;
  wave.data_size = 30000 * 4;
  AudioMeasurement whole;
  ASSERT_EQ(MeasureWaveImage(image, bytes.size(), wave, -60, &whole), MeasureResult::kMeasured);
  struct Case {
    size_t block;
    size_t skip_block;  // this block (0-based) is not fed; 0: none
    size_t stop;        // blocks fed up to this byte of the file
    MeasureResult result;
  };
  const Case cases[] = {
      {1, 0, bytes.size(), MeasureResult::kMeasured},
      {7, 0, bytes.size(), MeasureResult::kMeasured},
      {44, 0, bytes.size(), MeasureResult::kMeasured},
      {65536, 0, bytes.size(), MeasureResult::kMeasured},
      {1000, 0, 44 + 30000 * 4, MeasureResult::kMeasured},   // nothing behind the data
      {1000, 30, bytes.size(), MeasureResult::kReadFailed},  // a gap in the data
      {1000, 0, 44 + 30000 * 4 - 1, MeasureResult::kReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "block " << c.block << ", skip " << c.skip_block << ", stop " << c.stop);
    CWaveDataMeter meter;
    ASSERT_EQ(meter.Start(wave, -60), MeasureResult::kMeasured);
    for (size_t at = 0, index = 0; at < c.stop; at += c.block, ++index) {
      const size_t n = c.stop - at < c.block ? c.stop - at : c.block;
      if (c.skip_block != 0 && index == c.skip_block) continue;
      ASSERT_TRUE(meter.Feed(at, image + at, n));
    }
    AudioMeasurement fed;
    ASSERT_EQ(meter.Finish(&fed), c.result);
    if (c.result != MeasureResult::kMeasured) continue;
    EXPECT_EQ(fed.frames, whole.frames);
    EXPECT_EQ(fed.lufs, whole.lufs);
    EXPECT_EQ(fed.true_peak_dbtp, whole.true_peak_dbtp);
    EXPECT_EQ(fed.max_momentary_lufs, whole.max_momentary_lufs);
    EXPECT_EQ(fed.dc_offset_dbfs, whole.dc_offset_dbfs);
  }
}

}  // namespace
