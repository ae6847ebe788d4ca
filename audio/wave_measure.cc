#include "audio/wave_measure.h"

#include <cstdint>
#include <new>
#include <vector>

#include "audio/loudness_meter.h"

namespace {

// What is read and fed at once from a file.
constexpr uint32_t kBlockBytes = 64 * 1024;

MeasureResult Begin(CLoudnessMeter& meter, const CWaveFile& wave, double silence_dbfs) {
  if (!wave.encodable) return MeasureResult::kNotPcm;
  switch (meter.Start(wave.channels, wave.sample_rate, wave.bits_per_sample, silence_dbfs)) {
    case CLoudnessMeter::StartResult::kStarted:
      return MeasureResult::kMeasured;
    case CLoudnessMeter::StartResult::kBadFormat:
      return MeasureResult::kNotPcm;
    case CLoudnessMeter::StartResult::kNoMemory:
      break;
  }
  return MeasureResult::kNoMemory;
}

}  // namespace

MeasureResult MeasureWaveData(CFileReader& reader, const CWaveFile& wave, double silence_dbfs,
                              AudioMeasurement* out) {
  CLoudnessMeter meter;
  const MeasureResult begun = Begin(meter, wave, silence_dbfs);
  if (begun != MeasureResult::kMeasured) return begun;
  if (static_cast<uint64_t>(wave.data_offset) + wave.data_size > reader.GetSize()) {
    return MeasureResult::kReadFailed;
  }
  std::vector<unsigned char> block;
  try {
    block.resize(kBlockBytes);
  } catch (const std::bad_alloc&) {
    return MeasureResult::kNoMemory;
  }
  uint32_t at = wave.data_offset;
  uint32_t left = wave.data_size;
  while (left > 0) {
    const uint32_t n = left < kBlockBytes ? left : kBlockBytes;
    if (!reader.ReadAt(at, block.data(), n)) return MeasureResult::kReadFailed;
    if (!meter.Feed(block.data(), n)) return MeasureResult::kNoMemory;
    at += n;
    left -= n;
  }
  return meter.Finish(out) ? MeasureResult::kMeasured : MeasureResult::kNoMemory;
}

MeasureResult MeasureWaveImage(const unsigned char* image, size_t size, const CWaveFile& wave,
                               double silence_dbfs, AudioMeasurement* out) {
  CLoudnessMeter meter;
  const MeasureResult begun = Begin(meter, wave, silence_dbfs);
  if (begun != MeasureResult::kMeasured) return begun;
  if (static_cast<uint64_t>(wave.data_offset) + wave.data_size > size) {
    return MeasureResult::kReadFailed;
  }
  if (!meter.Feed(image + wave.data_offset, wave.data_size)) return MeasureResult::kNoMemory;
  return meter.Finish(out) ? MeasureResult::kMeasured : MeasureResult::kNoMemory;
}
