/*
 * Measures the data chunk of a WAV file by passing its bytes, cut from larger blocks, to a
 * loudness meter. CWaveDataMeter keeps the position of the next byte wanted: Start sets it to the
 * chunk's begin, Feed moves it on, and Finish gives a result only if it reached the end. The two
 * functions at the end drive that sequence from an open file and from an image in memory.
 */
#include "audio/wave_measure.h"

#include <new>
#include <vector>

MeasureResult CWaveDataMeter::Start(const CWaveFile& wave, double silence_dbfs) {
  broken_ = false;
  data_begin_ = wave.data_offset;
  data_end_ = data_begin_ + wave.data_size;
  next_ = data_begin_;
  if (!wave.encodable) return MeasureResult::kNotPcm;
  switch (meter_.Start(wave.channels, wave.sample_rate, wave.bits_per_sample, silence_dbfs)) {
    case CLoudnessMeter::StartResult::kStarted:
      return MeasureResult::kMeasured;
    case CLoudnessMeter::StartResult::kBadFormat:
      return MeasureResult::kNotPcm;
    case CLoudnessMeter::StartResult::kNoMemory:
    case CLoudnessMeter::StartResult::kNoLibrary:  // refused before any measurement: audio_check.h
      break;
  }
  return MeasureResult::kNoMemory;
}

bool CWaveDataMeter::Feed(uint64_t offset, const unsigned char* data, size_t size) {
  const uint64_t end = offset + size;
  if (broken_ || end <= next_ || next_ >= data_end_) {
    // Before the data, behind it, or all of it fed already.
    return true;
  }
  if (offset > next_) {
    broken_ = true;  // a gap in the data
    // Still true, since false stands for a meter failure; Finish reports the gap.
    return true;
  }
  const uint64_t stop = end < data_end_ ? end : data_end_;
  // Skips the part of the block before the next wanted byte: with a long data chunk at 44 and a
  // first block of 1000 bytes from offset 0, the meter gets 956 bytes starting at data + 44.
  const unsigned char* from = data + (next_ - offset);
  const size_t count = static_cast<size_t>(stop - next_);
  next_ = stop;
  return meter_.Feed(from, count);
}

MeasureResult CWaveDataMeter::Finish(AudioMeasurement* out) {
  // An empty data chunk passes here without any Feed, as next_ starts equal to data_end_.
  if (broken_ || next_ != data_end_) return MeasureResult::kReadFailed;
  return meter_.Finish(out) ? MeasureResult::kMeasured : MeasureResult::kNoMemory;
}

MeasureResult MeasureWaveData(CFileReader& reader, const CWaveFile& wave, double silence_dbfs,
                              AudioMeasurement* out) {
  CWaveDataMeter meter;
  const MeasureResult begun = meter.Start(wave, silence_dbfs);
  if (begun != MeasureResult::kMeasured) return begun;
  // Added in 64 bits so that a large offset and size cannot wrap round and pass the check.
  if (static_cast<uint64_t>(wave.data_offset) + wave.data_size > reader.GetSize()) {
    return MeasureResult::kReadFailed;
  }
  std::vector<unsigned char> block;
  try {
    block.resize(kMeasureBlockBytes);
  } catch (const std::bad_alloc&) {
    return MeasureResult::kNoMemory;
  }
  uint32_t at = wave.data_offset;
  uint32_t left = wave.data_size;
  while (left > 0) {
    const uint32_t n = left < kMeasureBlockBytes ? left : kMeasureBlockBytes;
    if (!reader.ReadAt(at, block.data(), n)) return MeasureResult::kReadFailed;
    if (!meter.Feed(at, block.data(), n)) return MeasureResult::kNoMemory;
    at += n;
    left -= n;
  }
  return meter.Finish(out);
}

MeasureResult MeasureWaveImage(const unsigned char* image, size_t size, const CWaveFile& wave,
                               double silence_dbfs, AudioMeasurement* out) {
  CWaveDataMeter meter;
  const MeasureResult begun = meter.Start(wave, silence_dbfs);
  if (begun != MeasureResult::kMeasured) return begun;
  if (static_cast<uint64_t>(wave.data_offset) + wave.data_size > size) {
    return MeasureResult::kReadFailed;
  }
  // Starts at the header, not at the data: Feed drops what lies outside the chunk.
  for (size_t at = 0; at < size; at += kMeasureBlockBytes) {
    const size_t n = size - at < kMeasureBlockBytes ? size - at : kMeasureBlockBytes;
    if (!meter.Feed(at, image + at, n)) return MeasureResult::kNoMemory;
  }
  return meter.Finish(out);
}
