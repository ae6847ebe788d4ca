#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/audio_measurement.h"
#include "audio/loudness_meter.h"
#include "audio/wave_file.h"
#include "base/file_reader.h"

// Measures the sample data of a WAV source (loudness_meter.h): fed the
// file's bytes block by block as whoever reads the file reads them, read in
// blocks from the open file, or from its image already in memory. Any
// thread may call these; nothing is shown.
enum class MeasureResult {
  kMeasured,
  kNotPcm,      // not 8- or 16-bit PCM (wave.encodable): not measured
  kNoMemory,    // no memory for the meter
  kReadFailed,  // the data could not be read whole
};

// One file's measurement from blocks of the file as they are read: each
// block is given with its offset in the file, in file order; the bytes of
// the data chunk among them are measured, everything else is passed over.
// One object measures one file on one thread.
class CWaveDataMeter {
 public:
  // Begins with the file's header facts. kMeasured when blocks may be fed;
  // otherwise Feed and Finish are not to be called.
  MeasureResult Start(const CWaveFile& wave, double silence_dbfs);
  // Takes `size` bytes of the file that begin at `offset`. A block that
  // leaves a gap before it in the data chunk, or steps back into it, makes
  // Finish answer kReadFailed. False only when the meter failed (memory).
  bool Feed(uint64_t offset, const unsigned char* data, size_t size);
  // kMeasured with *out set once the whole data chunk was fed; kReadFailed
  // when part of it was not; kNoMemory when the meter failed.
  MeasureResult Finish(AudioMeasurement* out);

 private:
  CLoudnessMeter meter_;
  uint64_t data_begin_ = 0;
  uint64_t data_end_ = 0;
  uint64_t next_ = 0;  // the first data byte not fed yet
  bool broken_ = false;
};

// The bytes an image is fed in, as a reader in blocks would feed them.
constexpr uint32_t kMeasureBlockBytes = 64 * 1024;

// Reads wave.data_size bytes at wave.data_offset through `reader` (the
// handle the header was read with), in blocks.
MeasureResult MeasureWaveData(CFileReader& reader, const CWaveFile& wave, double silence_dbfs,
                              AudioMeasurement* out);
// The same from the file's whole image (`size` bytes at `image`), fed in
// blocks of kMeasureBlockBytes; an image shorter than the data chunk is
// kReadFailed.
MeasureResult MeasureWaveImage(const unsigned char* image, size_t size, const CWaveFile& wave,
                               double silence_dbfs, AudioMeasurement* out);
