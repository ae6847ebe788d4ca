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

}  // namespace
