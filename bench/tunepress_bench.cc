// Tunepress against oggenc (vorbis-tools) on generated 16-bit stereo 44100 Hz
// WAV files, side by side in one run: the ratio of CPU times, then the
// encoder client's first run beside its second, unchanged run.
//
//   tunepress_bench [--files N] [--seconds S] [--repeats R] [--ratio Q] [--oggenc PATH]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "base/file_reader.h"
#include "clients/encode_one_file.h"
#include "clients/encoding_pool.h"
#include "clients/ogg_encoder.h"
#include "script/link_script.h"
#include "testing/test_system.h"
#include "tunepress/oggenc_quality.h"

namespace {

// The defaults hold for each flag not given on the command line, so a bare run encodes eight files
// of eight seconds at ratio 40, three times over.
struct Options {
  int files = 8;
  int seconds = 8;
  int repeats = 3;
  int ratio = 40;
  std::string oggenc = "/usr/bin/oggenc";
};

// User and system time are added. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN
// covers only children already waited for, so it must be read after RunProgram has returned.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

double WallSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Shifting instead of copying memory gives low byte first on any host: 44100 (0xAC44) becomes 44
// AC 00 00.
void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Tones, chords, sweeps and noise of several colours, one kind per file.
std::string MakeWav(int kind, int seconds) {
  const uint32_t rate = 44100;
  const uint32_t frames = rate * static_cast<uint32_t>(seconds);
  std::string data;
  // Each frame holds two channels of two bytes; 8 seconds give 352800 frames and 1411200 bytes.
  data.reserve(frames * 4);
  // The seed is fixed by the kind, so every run encodes the same input, while two noise files such
  // as kinds 2 and 6 still differ.
  uint32_t noise = 12345u + static_cast<uint32_t>(kind) * 7777u;
  double brown[2] = {0, 0};
  for (uint32_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    for (int c = 0; c < 2; ++c) {
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits, 0 to 16777215, are scaled to the range from -1 up to just below 1.
      double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
      double v = 0;
      switch (kind % 4) {
        case 0:  // a tone per channel
          v = 0.6 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * t);
          break;
        case 1:  // a chord with a little noise
          v = 0.25 * (std::sin(2 * M_PI * 261.6 * t) + std::sin(2 * M_PI * 329.6 * t) +
                      std::sin(2 * M_PI * 392.0 * t)) +
              0.02 * white;
          break;
        case 2:  // white noise
          v = 0.5 * white;
          break;
        default:  // a sweep over brown noise
          // Each channel keeps its own running sum, which leaks 0.5 % a step. The clamp matters:
          // steady input of 1 would otherwise drive the sum towards 0.05 / 0.005 = 10.
          brown[c] = std::max(-1.0, std::min(1.0, brown[c] * 0.995 + 0.05 * white));
          // The factor multiplies t again, so the frequency heard is the derivative of the phase,
          // 100 + 4000 * t / seconds: it climbs from 100 Hz to about 4100 Hz.
          v = 0.4 * std::sin(2 * M_PI * (100.0 + 2000.0 * t / seconds) * t) + 0.4 * brown[c];
          break;
      }
      // Clamping before scaling keeps the result within 16 bits, or the two bytes below would
      // wrap. A value of 0.6 becomes 19660 (0x4CCC), stored as CC 4C.
      long s = std::lround(std::max(-1.0, std::min(1.0, v)) * 32767.0);
      data.push_back(static_cast<char>(s & 0xFF));
      data.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
  }
  std::string fmt;
  // The explicit length is needed because the literal holds zero bytes, at which a plain C string
  // would end.
  fmt += std::string("\x01\x00\x02\x00", 4);
  Put32(&fmt, rate);
  Put32(&fmt, rate * 4);
  fmt += std::string("\x04\x00\x10\x00", 4);
  std::string body = "WAVEfmt ";
  Put32(&body, 16);
  body += fmt + "data";
  Put32(&body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string wav = "RIFF";
  // A RIFF size leaves out the tag and the size field itself: here 36 bytes of headers plus the
  // samples, 1411236 for 8 seconds.
  Put32(&wav, static_cast<uint32_t>(body.size()));
  return wav + body;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write, and so that an error
  // while flushing counts as a failure.
  return std::fclose(f) == 0 && ok;
}

// Runs args[0] without a shell, so arguments need no quoting, and waits for it. args[0] must be a
// path, as execv does not search PATH. True only for a normal exit with status 0.
bool RunProgram(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
    // unflushed; exit could print pending output twice.
    _exit(127);
  }
  int status = 0;
  // A failed fork gives -1, which waitpid would take as "any child", so pid is tested first.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The stream's serial number is in bytes 14 to 17 of an Ogg page header, hence the least size of
// 18. Shorter input gives 0.
uint32_t SerialOf(const std::string& ogg) {
  if (ogg.size() < 18) return 0;
  uint32_t v = 0;
  std::memcpy(&v, ogg.data() + 14, 4);
  return v;
}

// One file of the "se\" row as a run with --jobs 1 takes it (the pool has
// no thread of its own). True when the Ogg file is in place and current.
bool EncodeFile(COggEncoder& encoder, CEncodingPool& pool, const std::string& name, int ratio) {
  return EncodeOneFile(encoder, pool, "se\\", name.c_str(), ratio);
}

struct ClientRun {
  double cpu = 0;
  double wall = 0;
  bool ok = true;
};

// One run of the encoder client over the "se\" row, as the program does it.
ClientRun RunClient(const std::vector<std::string>& names, int ratio) {
  ClientRun run;
  double cpu0 = CpuSeconds(RUSAGE_SELF);
  double wall0 = WallSeconds();
  {
    // The pool is declared last and so destroyed first, while the encoder it was started with
    // still exists. The block ends before the clocks are read again, so the teardown is part of
    // the measured run.
    CLinkScript script;
    run.ok = script.Load("Dir.hed");
    COggEncoder encoder;
    run.ok = run.ok && encoder.Init(script);
    CEncodingPool pool;
    pool.Start(encoder, 1);
    for (const std::string& name : names) {
      // After one failure the remaining files are skipped, since && stops before the call.
      run.ok = run.ok && EncodeFile(encoder, pool, name, ratio);
    }
  }
  run.cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
  run.wall = WallSeconds() - wall0;
  return run;
}

// Sorts its own copy, so the caller's order stays. The vector must hold at least one value; for an
// even count the upper middle is taken, the third of four.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Flags are read in pairs: an unknown flag is passed over with its value, and a last flag
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key == "--files") options.files = std::atoi(argv[i + 1]);
    if (key == "--seconds") options.seconds = std::atoi(argv[i + 1]);
    if (key == "--repeats") options.repeats = std::atoi(argv[i + 1]);
    if (key == "--ratio") options.ratio = std::atoi(argv[i + 1]);
    if (key == "--oggenc") options.oggenc = argv[i + 1];
  }
  if (access(options.oggenc.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "oggenc not found at %s\n", options.oggenc.c_str());
    return 2;
  }
  // The ratio is in hundredths of the quality: 40 gives 0.40. Both encoders have to work at the
  // same quality for the times and bytes to be comparable.
  const float quality = static_cast<float>(options.ratio) * 0.01f;
  const std::string q = OggencQuality(quality);
  if (q.empty()) {
    std::fprintf(stderr, "ratio %d: no oggenc -q text gives this quality; choose another ratio\n",
                 options.ratio);
    return 2;
  }
  // mkdtemp writes the final name into this array, so it must be writable; the cleanup at the end
  // uses that name.
  char pattern[] = "/tmp/tunepress_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 2;
  mkdir("se", 0777);
  mkdir("se/ogg", 0777);
  mkdir("ref", 0777);
  WriteFile("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" " +
                           std::to_string(options.ratio) + " 0\r\n");
  std::vector<std::string> names;
  for (int i = 0; i < options.files; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "se%03d.wav", i + 1);
    names.push_back(name);
    WriteFile(std::string("se/") + name, MakeWav(i, options.seconds));
  }

  std::printf("%d files, %d s each, 16-bit stereo 44100 Hz; ratio %d (oggenc -q %s); %d repeats\n",
              options.files, options.seconds, options.ratio, q.c_str(), options.repeats);
  std::vector<double> tunepress_cpu, oggenc_cpu, ratios, first_wall, second_wall, second_cpu;
  int identical = 0;
  int compared = 0;
  bool ok = true;
  for (int r = 0; r < options.repeats; ++r) {
    // No timetable yet: the client encodes every file. Each file is encoded
    // by Tunepress (through the client, library loaded once) and right after
    // it by oggenc (one process per file, as a user runs it), so that both
    // see the same machine state.
    std::remove("se/ogg/timetable.dat");
    double tunepress = 0;
    double tunepress_wall = 0;
    double oggenc = 0;
    double cpu0 = CpuSeconds(RUSAGE_SELF);
    double wall0 = WallSeconds();
    // The two lambdas work as a stopwatch over cpu0 and wall0: stopping adds the stretch since the
    // last start. Oggenc and the file comparison run between stop and start and are thus left out.
    // Eight files make nine stretches, the last being the teardown.
    auto stop_tunepress = [&] {
      tunepress += CpuSeconds(RUSAGE_SELF) - cpu0;
      tunepress_wall += WallSeconds() - wall0;
    };
    auto start_tunepress = [&] {
      cpu0 = CpuSeconds(RUSAGE_SELF);
      wall0 = WallSeconds();
    };
    {
      CLinkScript script;
      COggEncoder encoder;
      ok = ok && script.Load("Dir.hed") && encoder.Init(script);
      CEncodingPool pool;
      pool.Start(encoder, 1);
      for (const std::string& name : names) {
        // Dropping three characters keeps the dot: "se001.wav" becomes "se001.ogg".
        std::string base = name.substr(0, name.size() - 3) + "ogg";
        ok = ok && EncodeFile(encoder, pool, name, options.ratio);
        stop_tunepress();
        double child0 = CpuSeconds(RUSAGE_CHILDREN);
        // Every Ogg page carries the serial number, so oggenc is given the one Tunepress chose;
        // with different ones no two files could be identical. Tunepress's file must therefore
        // exist first.
        ok = ok &&
             RunProgram({options.oggenc, "-Q", "-q", q, "--serial",
                         std::to_string(SerialOf(test_support::ReadWholeFile("se/ogg/" + base))),
                         "-o", "ref/" + base, "se/" + name});
        oggenc += CpuSeconds(RUSAGE_CHILDREN) - child0;
        // Only the first repeat compares, so the printed counts are of files and not of files
        // times repeats.
        if (r == 0) {
          ++compared;
          if (test_support::ReadWholeFile("se/ogg/" + base) ==
              test_support::ReadWholeFile("ref/" + base))
            ++identical;
        }
        start_tunepress();
      }
      // Leaving the block releases Tunepress and writes the timetable.
    }
    stop_tunepress();
    tunepress_cpu.push_back(tunepress);
    first_wall.push_back(tunepress_wall);
    // The same files again, unchanged: only the timetable is consulted.
    ClientRun second = RunClient(names, options.ratio);
    ok = ok && second.ok;
    oggenc_cpu.push_back(oggenc);
    // The ratio is taken within each repeat and its median later, so a slow spell that hits both
    // encoders in one repeat largely cancels out.
    ratios.push_back(tunepress / oggenc);
    second_wall.push_back(second.wall);
    second_cpu.push_back(second.cpu);
    std::printf(
        "repeat %d: Tunepress %.3f s CPU, oggenc %.3f s CPU, ratio %.3f; "
        "unchanged rerun %.4f s wall\n",
        r + 1, tunepress, oggenc, tunepress / oggenc, second.wall);
  }
  double t = Median(tunepress_cpu);
  double o = Median(oggenc_cpu);
  std::printf("median CPU: Tunepress %.3f s, oggenc %.3f s; median ratio %.3f (goal <= 1.03)\n", t,
              o, Median(ratios));
  std::printf(
      "client first run %.3f s wall (Tunepress parts only), unchanged second run "
      "%.4f s wall (%.4f s CPU), %.2f ms per file\n",
      Median(first_wall), Median(second_wall), Median(second_cpu),
      1000.0 * Median(second_wall) / options.files);
  std::printf("byte-identical with oggenc: %d of %d files\n", identical, compared);
  // The name is absolute, so the command works although the current directory is the one being
  // removed.
  std::string cleanup = std::string("rm -rf '") + pattern + "'";
  if (std::system(cleanup.c_str()) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "a run failed\n");
  return ok ? 0 : 1;
}
