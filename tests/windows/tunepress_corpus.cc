// Music-like WAV files and their encodings by Tunepress, for comparing the
// Linux and the Windows builds' encoders byte for byte:
//
//   tunepress_corpus generate FOLDER COUNT [LONGEST [FIRST]]
//                                            writes COUNT WAV files into FOLDER,
//                                            numbers FIRST (default 0) onwards
//   tunepress_corpus encode IN OUT           encodes every listed file of IN into OUT
//   tunepress_corpus identity                prints Tunepress's encoder identity
//
// `generate` writes "list.txt" beside the files: one line "NAME RATIO" per
// file, and `encode` encodes each at float(RATIO) * 0.01f, the program's
// quality, into OUT/NAME.ogg, with Tunepress loaded from beside this program
// as the program loads it. The generator runs on one side only, so the WAV
// files are the same bytes for both encoders however the two systems' maths
// differ.
//
// Every file mixes a few kinds of sound in the manner of game music and
// effects (chords of sines with vibrato, harmonically rich tones, plucked
// strings, noise bursts, drum hits and clicks, sweeps, near silence with
// soft tails), at 22050, 44100 or 48000 Hz, mono or stereo, 1.5 to 5
// seconds long, at a ratio from a table that favours the usual 40.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "component_export.h"
#include "memory_slots.h"
#include "ogg_encoder_identity_interface.h"
#include "ogg_encoder_interface.h"
#include "platform/library.h"
#include "platform/threads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator: the same files from every build.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  double Unit() { return (Next() >> 8) / 16777216.0; }  // 0 to 1
  double Signed() { return 2.0 * Unit() - 1.0; }        // -1 to 1
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

struct Voice {
  int kind = 0;
  double start = 0;    // seconds
  double length = 0;   // seconds
  double pitch = 0;    // Hz
  double level = 0;    // 0 to 1
  double vibrato = 0;  // depth, as a fraction of the pitch
  double rate = 0;     // vibrato rate, Hz
  double pan = 0;      // -1 (left) to 1 (right)
  double decay = 0;    // per second, for hits and plucks
};

enum Kind { kChord, kRich, kPluck, kNoiseBurst, kDrum, kClick, kSweep, kSquare, kKinds };

// One sample of a voice at time t since its start (seconds). `pluck` is the
// voice's Karplus-Strong delay line, `noise` its own generator.
double VoiceSample(const Voice& v, double t, double sample_rate, std::vector<double>* pluck,
                   size_t* pluck_at, Random* noise) {
  const double envelope_in = std::fmin(1.0, t / 0.01);
  const double envelope_out = std::fmin(1.0, (v.length - t) / 0.05);
  const double envelope = std::fmax(0.0, std::fmin(envelope_in, envelope_out));
  const double phase =
      2 * kPi * v.pitch * t + v.vibrato * v.pitch / v.rate * std::sin(2 * kPi * v.rate * t);
  switch (v.kind) {
    case kChord:  // a triad with vibrato
      return envelope * v.level / 3 *
             (std::sin(phase) + std::sin(phase * 1.2599) + std::sin(phase * 1.4983));
    case kRich: {  // a saw-like tone of 12 harmonics
      double s = 0;
      for (int h = 1; h <= 12; ++h) s += std::sin(h * phase) / h;
      return envelope * v.level * 0.5 * s;
    }
    case kPluck: {
      double& cell = (*pluck)[*pluck_at];
      const double next = (*pluck)[(*pluck_at + 1) % pluck->size()];
      const double out = cell;
      cell = 0.4985 * (cell + next);
      *pluck_at = (*pluck_at + 1) % pluck->size();
      return envelope * v.level * out;
    }
    case kNoiseBurst:
      return envelope * v.level * noise->Signed() * std::exp(-v.decay * t * 0.2);
    case kDrum:  // a pitch falling fast, with a noisy attack
      return v.level * std::exp(-v.decay * t) *
             (0.8 * std::sin(2 * kPi * v.pitch * t * (1.0 + 2.0 * std::exp(-30 * t))) +
              0.3 * noise->Signed() * std::exp(-60 * t));
    case kClick:  // a few samples of full scale
      return t * sample_rate < 3 ? v.level * (noise->Below(2) ? 1.0 : -1.0) : 0.0;
    case kSquare: {  // a chip tune's square wave, held samples and all
      const double cycle = std::fmod(v.pitch * t, 1.0);
      return envelope * v.level * (cycle < 0.5 ? 0.7 : -0.7);
    }
    default: {  // a sweep over an octave or more
      const double f = v.pitch * std::pow(2.0, 2.5 * t / v.length);
      return envelope * v.level * std::sin(2 * kPi * f * t);
    }
  }
}

struct FileMade {
  uint32_t rate = 44100;
  uint32_t channels = 2;
  double seconds = 3;
  int ratio = 40;
};

void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string MakeFile(uint32_t index, double longest, FileMade* made) {
  Random random(index + 1);
  static const uint32_t kRates[] = {22050, 44100, 48000};
  static const int kRatios[] = {40, 40, 40, 40, 0, 10, 25, 55, 70, 85, 100, 33};
  made->rate = kRates[random.Below(3)];
  made->channels = random.Below(3) == 0 ? 1 : 2;
  made->seconds = 1.5 + (longest - 1.5) * random.Unit();
  made->ratio = kRatios[random.Below(static_cast<int>(std::size(kRatios)))];
  const uint32_t frames = static_cast<uint32_t>(made->seconds * made->rate);

  // Two to nine voices every 4 seconds, of one to four kinds per file.
  std::vector<Voice> voices((2 + random.Below(8)) * (1 + static_cast<int>(made->seconds / 4)));
  const int kinds = 1 + random.Below(4);
  int kind_set[4];
  for (int k = 0; k < kinds; ++k) kind_set[k] = random.Below(kKinds);
  // How the channels relate, as in game audio: mixed apart, the same
  // (a mono sound saved as stereo), inverted, or one of them silent.
  const int relation = random.Below(6);
  // Some sources come from 8-bit originals: only the top byte varies.
  const bool coarse = random.Below(6) == 0;
  const double loudness =
      random.Below(5) == 0 ? 0.02 + 0.05 * random.Unit() : 0.3 + 0.6 * random.Unit();
  for (Voice& v : voices) {
    v.kind = kind_set[random.Below(kinds)];
    v.start = made->seconds * 0.8 * random.Unit();
    v.length = std::fmin(made->seconds - v.start, 0.05 + 2.0 * random.Unit());
    v.pitch = 55.0 * std::pow(2.0, 6.0 * random.Unit());
    v.level =
        loudness * (0.3 + 0.7 * random.Unit()) / std::sqrt(static_cast<double>(voices.size()));
    v.vibrato = random.Below(2) ? 0.002 + 0.01 * random.Unit() : 0.0;
    v.rate = 3.0 + 4.0 * random.Unit();
    v.pan = random.Signed();
    v.decay = 2.0 + 30.0 * random.Unit();
  }

  std::vector<double> left(frames, 0.0);
  std::vector<double> right(frames, 0.0);
  for (size_t n = 0; n < voices.size(); ++n) {
    const Voice& v = voices[n];
    Random noise(index * 31 + static_cast<uint32_t>(n) + 7);
    std::vector<double> pluck(std::max<size_t>(2, static_cast<size_t>(made->rate / v.pitch)));
    for (double& cell : pluck) cell = noise.Signed();
    size_t pluck_at = 0;
    const uint32_t first = static_cast<uint32_t>(v.start * made->rate);
    const uint32_t count = static_cast<uint32_t>(v.length * made->rate);
    for (uint32_t i = 0; i < count && first + i < frames; ++i) {
      const double s = VoiceSample(v, static_cast<double>(i) / made->rate, made->rate, &pluck,
                                   &pluck_at, &noise);
      left[first + i] += s * std::sqrt(0.5 * (1.0 - v.pan));
      right[first + i] += s * std::sqrt(0.5 * (1.0 + v.pan));
    }
  }

  std::string data;
  Random dither(index + 1000);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < made->channels; ++c) {
      double s = made->channels == 1 ? 0.5 * (left[i] + right[i]) : (c == 0 ? left[i] : right[i]);
      if (c == 1 && relation == 3) s = left[i];
      if (c == 1 && relation == 4) s = -left[i];
      if (c == 1 && relation == 5) s = 0;
      s = std::fmax(-1.0, std::fmin(1.0, s)) * 32767.0 + (coarse ? 0.0 : 0.5 * dither.Signed());
      long value = std::lround(std::fmax(-32768.0, std::fmin(32767.0, s)));
      if (coarse) value = value / 256 * 256;
      Put16(&data, static_cast<uint32_t>(value) & 0xFFFF);
    }
  }
  std::string file = "RIFF";
  Put32(&file, static_cast<uint32_t>(36 + data.size()));
  file += "WAVEfmt ";
  Put32(&file, 16);
  Put16(&file, 1);
  Put16(&file, made->channels);
  Put32(&file, made->rate);
  Put32(&file, made->rate * made->channels * 2);
  Put16(&file, made->channels * 2);
  Put16(&file, 16);
  file += "data";
  Put32(&file, static_cast<uint32_t>(data.size()));
  return file + data;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int Generate(const std::string& folder, uint32_t first, uint32_t count, double longest) {
  std::string list;
  for (uint32_t i = first; i < first + count; ++i) {
    FileMade made;
    const std::string bytes = MakeFile(i, longest, &made);
    char name[32];
    std::snprintf(name, sizeof(name), "%03u.wav", i);
    if (!WriteFile(folder + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
      return 1;
    }
    std::ostringstream line;
    line << name << ' ' << made.ratio << ' ' << made.rate << ' ' << made.channels << '\n';
    list += line.str();
  }
  return WriteFile(folder + "/list.txt", list) ? 0 : 1;
}

// The program's CMemory as far as Tunepress uses it.
class Memory final : public IMemorySlots {
 public:
  bool QueryTrue() override { return true; }
  bool QueryFalse() override { return false; }
  bool Alloc(int32_t size) override {
    if (size <= 0) return false;
    bytes.assign(static_cast<size_t>(size), 0);
    return true;
  }
  bool Resize(int32_t size) override {
    if (size <= 0) return false;
    bytes.resize(static_cast<size_t>(size));
    return true;
  }
  void Free() override { bytes.clear(); }
  int32_t GetSize() override { return static_cast<int32_t>(bytes.size()); }
  unsigned char* GetData() override { return bytes.empty() ? nullptr : bytes.data(); }

  std::vector<unsigned char> bytes;
};

struct EncodeJob {
  void* (*create)(const void*) = nullptr;
  std::vector<unsigned char> wave;
  float quality = 0;
  Memory result;
  bool encoded = false;
};

void EncodeOne(void* argument) {
  auto* job = static_cast<EncodeJob*>(argument);
  auto* encoder = static_cast<IOggEncoder*>(job->create(&kOggEncoderId));
  if (encoder == nullptr) return;
  job->encoded = encoder->Encode(job->wave.data(), static_cast<int32_t>(job->wave.size()),
                                 job->quality, &job->result);
  encoder->Release();
}

// Every file of the list, on this thread or, with `on_thread`, each on a
// thread of its own as the program's encoding threads do.
int Encode(const std::string& in, const std::string& out, const std::string& list_name,
           bool on_thread) {
  platform::LibraryHandle library = platform::OpenComponentLibrary("Tunepress.dll");
  auto create = reinterpret_cast<void* (*)(const void*)>(
      platform::FindLibraryExport(library, kCreateInterfaceExport));
  if (create == nullptr) {
    std::fprintf(stderr, "Tunepress cannot be loaded\n");
    return 1;
  }
  std::ifstream list(in + "/" + list_name);
  std::string name;
  int ratio = 0;
  std::string rest;
  int status = 0;
  while (list >> name >> ratio && std::getline(list, rest)) {
    std::ifstream source(in + "/" + name, std::ios::binary);
    EncodeJob job;
    job.create = create;
    job.wave.assign(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
    job.quality = static_cast<float>(ratio) * 0.01f;  // the program's quality
    if (on_thread) {
      platform::Thread thread;
      if (thread.Start(&EncodeOne, &job)) thread.Join();
    } else {
      EncodeOne(&job);
    }
    if (!job.encoded || !WriteFile(out + "/" + name.substr(0, name.size() - 3) + "ogg",
                                   std::string(job.result.bytes.begin(), job.result.bytes.end()))) {
      std::fprintf(stderr, "%s: not encoded\n", name.c_str());
      status = 1;
    }
  }
  platform::CloseComponentLibrary(library);
  return status;
}

}  // namespace

// Tunepress's identity text on standard output.
int PrintIdentity() {
  platform::LibraryHandle library = platform::OpenComponentLibrary("Tunepress.dll");
  auto create = reinterpret_cast<void* (*)(const void*)>(
      platform::FindLibraryExport(library, kCreateInterfaceExport));
  auto* identity = create == nullptr
                       ? nullptr
                       : static_cast<IOggEncoderIdentity*>(create(&kOggEncoderIdentityId));
  if (identity == nullptr) {
    std::fprintf(stderr, "Tunepress's identity cannot be read\n");
    return 1;
  }
  std::string text(static_cast<size_t>(identity->GetIdentity(nullptr, 0)) + 1, '\0');
  identity->GetIdentity(&text[0], static_cast<int32_t>(text.size()));
  identity->Release();
  text.pop_back();
  std::printf("%s\n", text.c_str());
  platform::CloseComponentLibrary(library);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "identity") == 0) return PrintIdentity();
  if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "generate") == 0) {
    const double longest = argc >= 5 ? std::atof(argv[4]) : 5.0;
    const uint32_t first =
        argc == 6 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)) : 0;
    return Generate(argv[2], first, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                    longest > 1.5 ? longest : 1.5);
  }
  if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "encode") == 0) {
    bool on_thread = false;
    std::string list = "list.txt";
    for (int i = 4; i < argc; ++i) {
      if (std::strcmp(argv[i], "--thread") == 0) {
        on_thread = true;
      } else {
        list = argv[i];
      }
    }
    return Encode(argv[2], argv[3], list, on_thread);
  }
  std::fprintf(stderr,
               "usage: tunepress_corpus generate FOLDER COUNT [LONGEST_SECONDS [FIRST]]"
               " | encode IN OUT [--thread] [LIST] | identity\n");
  return 2;
}
