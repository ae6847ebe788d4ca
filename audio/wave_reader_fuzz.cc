// Feeds arbitrary bytes, as a file on disk, to the WAV reader: it must
// answer a record or null without reading outside the file or a chunk,
// and a record's sample data must measure without reading outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/wave_file.h"
#include "audio/wave_measure.h"
#include "base/file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static const std::string path = "/tmp/wave_reader_fuzz_" + std::to_string(getpid()) + ".wav";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  CWaveFile::Read(CString(path.c_str()));
  // What the header accepts is measured too: the data is read in blocks
  // and must never be read past the file or the chunk.
  CFileReader reader;
  const char* failure = nullptr;
  if (!reader.Open(CString(path.c_str()))) return 0;
  std::unique_ptr<CWaveFile> wave = CWaveFile::ReadFrom(reader, &failure);
  if (wave) {
    AudioMeasurement measurement;
    MeasureWaveData(reader, *wave, -60, &measurement);
    MeasureWaveImage(data, size, *wave, -60, &measurement);
  }
  return 0;
}
