#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "memory_slots.h"
#include "ogg_encoder_interface.h"

namespace test_support {

using Bytes = std::vector<unsigned char>;

// A RIFF WAVE image put together byte by byte, so that tests can also build
// the malformed ones.
struct WaveLayout {
  uint16_t format_tag = 1;
  uint16_t channels = 2;
  uint32_t sample_rate = 44100;
  uint16_t bits = 16;
  bool extensible = false;  // a 40-byte extensible format chunk
  bool fact = false;        // a "fact" chunk between "fmt " and "data"
  std::string extra_tag;    // another chunk between "fmt " and "data"
  Bytes data;
};
Bytes MakeWave(const WaveLayout& layout);

// 16-bit signed interleaved samples; value(frame, channel) in -1 to 1.
Bytes Pcm16(uint32_t frames, uint32_t channels,
            const std::function<double(uint32_t, uint32_t)>& value);
// 8-bit unsigned interleaved samples; value(frame, channel) in -1 to 1.
Bytes Pcm8(uint32_t frames, uint32_t channels,
           const std::function<double(uint32_t, uint32_t)>& value);
// A tone per channel with some noise on top, loud enough to measure.
double TestSignal(uint32_t frame, uint32_t channel);

// An IMemorySlots that records which of its slots were called.
class RecordingMemory : public IMemorySlots {
 public:
  ~RecordingMemory() = default;
  bool QueryTrue() override;
  bool QueryFalse() override;
  bool Alloc(int32_t size) override;
  bool Resize(int32_t size) override;
  void Free() override;
  int32_t GetSize() override;
  unsigned char* GetData() override;

  Bytes bytes;
  std::vector<std::string> calls;
  bool fail_alloc = false;
};

// Tunepress loaded as the program loads it.
class TunepressLibrary {
 public:
  TunepressLibrary();
  ~TunepressLibrary();
  bool ok() const { return create_ != nullptr; }
  void* Create(const void* id) const;
  IOggEncoder* CreateEncoder() const;

 private:
  void* library_ = nullptr;
  void* (*create_)(const void*) = nullptr;
};

struct DecodedStream {
  int channels = 0;
  long rate = 0;
  std::vector<std::vector<float>> samples;  // per channel
};
// Decodes a whole Ogg Vorbis stream from memory with vorbisfile.
bool DecodeOgg(const Bytes& ogg, DecodedStream* out);

struct PageInfo {
  size_t offset = 0;
  size_t length = 0;
  bool bos = false;
  bool eos = false;
  bool continued = false;
  int64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  int packets_ending = 0;  // packets completed on this page
};
// Splits a stream into pages (checksums verified). False when the bytes are
// not whole pages from start to end.
bool ParsePages(const Bytes& ogg, std::vector<PageInfo>* pages);

// Signal-to-noise ratio in dB of `decoded` against `reference`.
double SnrDb(const std::vector<float>& reference, const std::vector<float>& decoded);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);
bool ReadFileBytes(const std::string& path, Bytes* bytes);

}  // namespace test_support
