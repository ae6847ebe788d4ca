#pragma once

#include <cstddef>

#include "audio/audio_measurement.h"
#include "audio/wave_file.h"
#include "base/file_reader.h"

// Measures the sample data of a WAV source (loudness_meter.h): read in
// blocks from the open file, or from its image already in memory. Any
// thread may call these; nothing is shown.
enum class MeasureResult {
  kMeasured,
  kNotPcm,      // not 8- or 16-bit PCM (wave.encodable): not measured
  kNoMemory,    // no memory for the meter
  kReadFailed,  // the data could not be read whole
};

// Reads wave.data_size bytes at wave.data_offset through `reader` (the
// handle the header was read with).
MeasureResult MeasureWaveData(CFileReader& reader, const CWaveFile& wave, double silence_dbfs,
                              AudioMeasurement* out);
// The same from the file's whole image (`size` bytes at `image`); an image
// shorter than the data chunk is kReadFailed.
MeasureResult MeasureWaveImage(const unsigned char* image, size_t size, const CWaveFile& wave,
                               double silence_dbfs, AudioMeasurement* out);
