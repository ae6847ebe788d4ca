// Synthesises the WAV sources of the example sound project: tones, chords,
// sweeps and noise bursts, written as RIFF WAVE files.
//
//   make_example_sounds OUT          the W and B examples: OUT/w/se, OUT/w/voice,
//                                    OUT/b/bgm, OUT/b/loop (the scripts are copied
//                                    beside them by the build)
//   make_example_sounds --bench N OUT
//                                    N files for a timing run: OUT/se (an "ogg"
//                                    row) and OUT/sys (a "wav" row), with OUT/Dir.hed
//   make_example_sounds --music N SECONDS OUT
//                                    N stereo 16-bit 44100 Hz files of SECONDS
//                                    seconds in OUT/music, one "ogg" row, with
//                                    OUT/Dir.hed
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_example_sounds: cannot create %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_example_sounds: cannot write %s\n", path.c_str());
  return ok;
}

// A sound: `seconds` long, a tone (0 Hz: none) mixed with noise, faded in
// and out so that it starts and ends quietly.
std::string Sound(const Format& f, double seconds, double frequency, double noise, uint32_t seed) {
  uint32_t frames = static_cast<uint32_t>(seconds * f.rate);
  std::string samples = Synthesize(f, frames, frequency, noise, seed);
  const uint32_t bytes = (f.bits + 7) / 8;
  const uint32_t fade = std::min<uint32_t>(frames / 4, f.rate / 50);
  for (uint32_t i = 0; i < fade; ++i) {
    double gain = static_cast<double>(i) / fade;
    for (uint32_t at : {i, frames - 1 - i}) {
      for (uint32_t c = 0; c < f.channels; ++c) {
        size_t p = (static_cast<size_t>(at) * f.channels + c) * bytes;
        if (bytes == 1) {
          int v = static_cast<unsigned char>(samples[p]) - 128;
          samples[p] = static_cast<char>(128 + static_cast<int>(v * gain));
        } else {
          int16_t v = static_cast<int16_t>(static_cast<unsigned char>(samples[p]) |
                                           static_cast<unsigned char>(samples[p + 1]) << 8);
          int16_t g = static_cast<int16_t>(v * gain);
          samples[p] = static_cast<char>(g & 0xFF);
          samples[p + 1] = static_cast<char>((g >> 8) & 0xFF);
        }
      }
    }
  }
  return samples;
}

std::string Name(const char* prefix, int number, int digits) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s%0*d.wav", prefix, digits, number);
  return text;
}

bool MakeExamples(const std::string& out) {
  bool ok = MakeFolder(out) && MakeFolder(out + "/w") && MakeFolder(out + "/w/se") &&
            MakeFolder(out + "/w/voice") && MakeFolder(out + "/b") && MakeFolder(out + "/b/bgm") &&
            MakeFolder(out + "/b/loop");
  // Kind W: unlooped sounds. se/: sixteen effects for the "ogg" row, in 16
  // bits, mono and stereo, 22050 and 44100 Hz; tones rise, noise grows.
  for (int i = 1; ok && i <= 16; ++i) {
    Format f{1, i % 2 == 0 ? 2u : 1u, i % 4 < 2 ? 44100u : 22050u, 16};
    double noise = (i - 1) / 15.0;
    ok = WriteFile(out + "/w/se/" + Name("se", i, 3),
                   PcmWave(f, Sound(f, 0.25 + 0.05 * i, 220.0 * std::pow(2.0, i / 6.0), noise,
                                    static_cast<uint32_t>(i))));
  }
  // voice/: twelve 8-bit mono 22050 Hz clips for the "wav" row (offset 100).
  for (int i = 1; ok && i <= 12; ++i) {
    Format f{1, 1, 22050, 8};
    ok = WriteFile(out + "/w/voice/" + Name("voice", i, 2),
                   PcmWave(f, Sound(f, 0.4, 150.0 + 40 * i, 0.3, static_cast<uint32_t>(100 + i))));
  }
  // Kind B: looped 16-bit stereo 44100 Hz. bgm/ for the "wav" row, loop/ for
  // the "ogg" row (offset 100); each file has one sampler loop.
  for (int i = 1; ok && i <= 8; ++i) {
    Format f{1, 2, 44100, 16};
    uint32_t frames = static_cast<uint32_t>((0.8 + 0.1 * i) * f.rate);
    Loop loop{static_cast<uint32_t>(f.rate / 10), frames - 1, 0};
    ok = WriteFile(
        out + "/b/bgm/" + Name("bgm", i, 3),
        PcmWave(f, Sound(f, frames / 44100.0, 110.0 * i, 0.05, static_cast<uint32_t>(200 + i)),
                &loop));
  }
  for (int i = 1; ok && i <= 6; ++i) {
    Format f{1, 2, 44100, 16};
    uint32_t frames = static_cast<uint32_t>(0.5 * f.rate);
    Loop loop{0, frames - 1, static_cast<uint32_t>(i)};
    ok = WriteFile(out + "/b/loop/" + Name("amb", i, 2),
                   PcmWave(f, Sound(f, 0.5, 0, 0.6, static_cast<uint32_t>(300 + i)), &loop));
  }
  return ok;
}

bool MakeBench(int count, const std::string& out) {
  bool ok = MakeFolder(out) && MakeFolder(out + "/se") && MakeFolder(out + "/sys");
  ok = ok && WriteFile(out + "/Dir.hed",
                       "\"#SonBinder\"\r\n\"benchWA.QPK\"\r\n"
                       "\"a\", 1, \"se\\\",  \"ogg\", 40, 0\r\n"
                       "\"b\", 2, \"sys\\\", \"wav\",  0, 10000\r\n");
  for (int i = 1; ok && i <= count; ++i) {
    Format f{1, i % 2 == 0 ? 2u : 1u, 44100, 16};
    std::string bytes = PcmWave(f, Sound(f, 0.5, 200.0 + 3 * i, 0.2, static_cast<uint32_t>(i)));
    const char* folder = i % 2 == 0 ? "/se/" : "/sys/";
    ok = WriteFile(out + folder + Name("s", i, 4), bytes);
  }
  return ok;
}

bool MakeMusic(int count, double seconds, const std::string& out) {
  bool ok = MakeFolder(out) && MakeFolder(out + "/music");
  ok = ok && WriteFile(out + "/Dir.hed",
                       "\"#SonBinder\"\r\n\"musicWA.QPK\"\r\n"
                       "\"a\", 1, \"music\\\",  \"ogg\", 40, 0\r\n");
  const Format f{1, 2, 44100, 16};
  for (int i = 1; ok && i <= count; ++i) {
    // Tones and noise differ from file to file, so that no two encode alike.
    std::string bytes = PcmWave(
        f, Sound(f, seconds, 110.0 + 7 * i, 0.05 + 0.01 * (i % 20), static_cast<uint32_t>(i)));
    ok = WriteFile(out + "/music/" + Name("m", i, 4), bytes);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') return MakeExamples(argv[1]) ? 0 : 1;
  if (argc == 4 && std::string(argv[1]) == "--bench" && std::atoi(argv[2]) > 0) {
    return MakeBench(std::atoi(argv[2]), argv[3]) ? 0 : 1;
  }
  if (argc == 5 && std::string(argv[1]) == "--music" && std::atoi(argv[2]) > 0 &&
      std::atof(argv[3]) > 0) {
    return MakeMusic(std::atoi(argv[2]), std::atof(argv[3]), argv[4]) ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: make_example_sounds OUT | make_example_sounds --bench N OUT |\n"
               "       make_example_sounds --music N SECONDS OUT\n");
  return 2;
}
