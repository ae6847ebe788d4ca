// Runs the whole program on an arbitrary link script, in a fresh project
// folder holding a few small WAV files: the script's rows drive the jobs,
// the encoder, the table and the link through the real components. Scripts
// that could name a place outside the project folder (a '/', "..", or a
// string that starts with a separator) are skipped: the run writes where
// its script says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/library.h"
#include "testing/wave_builder.h"

namespace {

std::string g_origin;  // the current folder at start

bool StaysInTheProject(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  return text.find('/') == std::string::npos && text.find("..") == std::string::npos &&
         text.find("\"\\") == std::string::npos && text.find('\0') == std::string::npos;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The log and the notices are not the fuzzer's output; a notice never
  // waits for a key.
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  char here[4096];
  if (getcwd(here, sizeof(here)) == nullptr) std::abort();
  g_origin = here;
  // The components stay loaded from here on (this reference is never
  // given back): a module that the fuzzer counts coverage in must never be
  // unloaded.
  for (const char* name : {"Tunepress.dll", "Tallyforge.dll", "Packwright.dll"}) {
    if (platform::OpenComponentLibrary(name) == nullptr) std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096 || !StaysInTheProject(data, size)) return 0;
  char pattern[] = "/tmp/sonbinder_run_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  const std::string project = std::string(pattern) + "/";
  using namespace wave_builder;
  const Format mono8{1, 1, 22050, 8};
  const Format stereo16{1, 2, 44100, 16};
  const Loop loop{10, 200, 0};
  if (mkdir((project + "se").c_str(), 0777) != 0) std::abort();
  WriteFile(project + "se/se001.wav", PcmWave(mono8, Synthesize(mono8, 300, 440, 0.3)));
  WriteFile(project + "se/bgm002.wav",
            PcmWave(stereo16, Synthesize(stereo16, 300, 330, 0.3), &loop));
  WriteFile(project + "Dir.hed", std::string(reinterpret_cast<const char*>(data), size));
  {
    CApp app;
    if (app.Init(CString((project + "Dir.hed").c_str()))) app.Run();
  }
  if (chdir(g_origin.c_str()) != 0) std::abort();
  if (std::system(("rm -rf '" + project + "'").c_str()) != 0) std::abort();
  return 0;
}
