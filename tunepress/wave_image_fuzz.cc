// Any bytes as a WAV image: the reader and the sample feed stay inside the
// image; small accepted images are encoded whole, and again fed in pieces
// of a size the input picks, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tunepress/output_buffer.h"
#include "tunepress/sample_feed.h"
#include "tunepress/vorbis_stream.h"
#include "tunepress/wave_image.h"

// libvorbisenc 1.3.7 leaks one block in vorbis_encode_setup_init for every
// six-channel (5.1) setup; not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:vorbis_encode_setup_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  tunepress::WaveImage wave;
  if (!tunepress::ReadWaveImage(data, static_cast<int32_t>(size), &wave)) return 0;
  std::vector<std::vector<float>> channels(wave.channels,
                                           std::vector<float>(tunepress::kBlockFrames));
  std::vector<float*> pointers;
  for (auto& c : channels) pointers.push_back(c.data());
  tunepress::CSampleFeed feed(wave);
  const unsigned char* block = nullptr;
  while (uint32_t frames = feed.NextBlock(&block)) feed.Convert(block, frames, pointers.data());
  // Encoding is slow; only small images with few channels go through it.
  if (wave.data_size <= 1024 && wave.channels <= 2) {
    tunepress::COutputBuffer out;
    const bool whole = tunepress::EncodeVorbisStream(wave, 0.4f, 1, &out);
    struct Gather final : tunepress::IPageSink {
      bool Put(const unsigned char* bytes, size_t length) override {
        gathered.insert(gathered.end(), bytes, bytes + length);
        return true;
      }
      std::vector<unsigned char> gathered;
    } sink;
    tunepress::WaveHeader format;
    format.channels = wave.channels;
    format.sample_rate = wave.sample_rate;
    format.bits_per_sample = wave.bits_per_sample;
    tunepress::CVorbisStream stream;
    const size_t piece = 1 + data[size - 1] % 97;
    bool pieces = stream.Start(format, 0.4f, 1, &sink);
    for (uint32_t at = 0; pieces && at < wave.data_size; at += piece) {
      const uint32_t n =
          static_cast<uint32_t>(piece < wave.data_size - at ? piece : wave.data_size - at);
      pieces = stream.Write(wave.data + at, n);
    }
    pieces = pieces && stream.Finish();
    if (whole != pieces ||
        (whole && (sink.gathered.size() != out.GetSize() ||
                   std::memcmp(sink.gathered.data(), out.GetData(), out.GetSize()) != 0))) {
      std::abort();
    }
  }
  return 0;
}
