#pragma once

#include <ebur128.h>

#include <string>

// libebur128, the loudness meter's library, as a table of the functions the
// meter calls. On POSIX it is not linked: it is loaded at the first call of
// LoudnessLibrary, so that a run that measures nothing (no --audio) does not
// load and relocate it at every start. On Windows it is linked in.
namespace platform {

struct LoudnessApi {
  ebur128_state* (*init)(unsigned int channels, unsigned long sample_rate, int mode) = nullptr;
  void (*destroy)(ebur128_state** state) = nullptr;
  int (*add_frames_int)(ebur128_state* state, const int* samples, size_t frames) = nullptr;
  int (*loudness_momentary)(ebur128_state* state, double* out) = nullptr;
  int (*loudness_global)(ebur128_state* state, double* out) = nullptr;
  int (*sample_peak)(ebur128_state* state, unsigned int channel, double* out) = nullptr;
  int (*true_peak)(ebur128_state* state, unsigned int channel, double* out) = nullptr;
  void (*get_version)(int* major, int* minor, int* patch) = nullptr;
};

// The functions, every one set; null when the library cannot be loaded,
// with *failure (when given) saying why in UTF-8. Loaded once, by whichever
// thread calls first; any thread may call.
const LoudnessApi* LoudnessLibrary(std::string* failure = nullptr);

}  // namespace platform
