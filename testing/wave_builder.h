#pragma once

// Builds RIFF WAVE images in memory, byte by byte, for tests, fuzz seeds and
// the example project: well-formed PCM files with or without a sampler loop,
// and the pieces (chunks, bodies) to assemble malformed ones.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wave_builder {

inline std::string Le16(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A chunk: tag, the body's size, the body. No pad byte is added.
inline std::string Chunk(const std::string& tag, const std::string& body) {
  return tag + Le32(static_cast<uint32_t>(body.size())) + body;
}

struct Format {
  uint32_t tag = 1;  // 1 = PCM
  uint32_t channels = 2;
  uint32_t rate = 44100;
  uint32_t bits = 16;
};

// The 16-byte format body.
inline std::string FormatBody(const Format& f) {
  uint32_t block = f.channels * ((f.bits + 7) / 8);
  return Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * block) + Le16(block) +
         Le16(f.bits);
}

struct Loop {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t play_count = 0;
};

// The formats and the loop most tests build their files with.
constexpr Format kMono8{1, 1, 22050, 8};
constexpr Format kStereo16{1, 2, 44100, 16};
constexpr Loop kLoop{100, 900, 3};

// A sampler body: the 36-byte head with `loops.size()` as its loop count
// (or `count_override` when it is not negative), then one 24-byte record
// per loop.
inline std::string SamplerBody(const std::vector<Loop>& loops, int64_t count_override = -1) {
  std::string body;
  for (int i = 0; i < 7; ++i) body += Le32(0);  // manufacturer .. SMPTE offset
  uint32_t count = count_override >= 0 ? static_cast<uint32_t>(count_override)
                                       : static_cast<uint32_t>(loops.size());
  body += Le32(count) + Le32(0);
  for (size_t i = 0; i < loops.size(); ++i) {
    body += Le32(static_cast<uint32_t>(i)) + Le32(0) + Le32(loops[i].start) + Le32(loops[i].end) +
            Le32(0) + Le32(loops[i].play_count);
  }
  return body;
}

// "RIFF", the size of what follows, "WAVE", then `chunks` as given.
inline std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// A PCM file: format, data, and a one-loop sampler chunk when `loop` is set.
inline std::string PcmWave(const Format& f, const std::string& samples,
                           const Loop* loop = nullptr) {
  std::string chunks = Chunk("fmt ", FormatBody(f)) + Chunk("data", samples);
  if (loop != nullptr) chunks += Chunk("smpl", SamplerBody({*loop}));
  return Riff(chunks);
}

// Sample frames of a sine tone (frequency 0: silence) with a little
// deterministic noise mixed in (`noise` from 0 to 1), in the format's
// sample size (8-bit unsigned, 16-, 24- or 32-bit signed) for every channel.
inline std::string Synthesize(const Format& f, uint32_t frames, double frequency, double noise,
                              uint32_t seed = 1) {
  std::string out;
  uint32_t bytes = (f.bits + 7) / 8;
  out.reserve(static_cast<size_t>(frames) * f.channels * bytes);
  uint32_t state = seed * 2654435761u + 1;
  const double kPi = 3.14159265358979323846;
  for (uint32_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / f.rate;
    for (uint32_t c = 0; c < f.channels; ++c) {
      state = state * 1664525u + 1013904223u;
      double random = (static_cast<double>(state >> 8) / 8388608.0) - 1.0;  // -1 .. 1
      double tone = frequency > 0 ? std::sin(2 * kPi * frequency * (1 + 0.01 * c) * t) : 0;
      double v = 0.5 * ((1 - noise) * tone + noise * random);
      if (bytes == 1) {
        out += static_cast<char>(static_cast<int>(128 + v * 127));
      } else {
        int64_t full = static_cast<int64_t>(v * ((1LL << (f.bits - 1)) - 1));
        for (uint32_t b = 0; b < bytes; ++b) {
          out += static_cast<char>((static_cast<uint64_t>(full) >> (8 * b)) & 0xFF);
        }
      }
    }
  }
  return out;
}

}  // namespace wave_builder
