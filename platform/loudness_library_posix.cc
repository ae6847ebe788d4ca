#include <dlfcn.h>

#include <mutex>

#include "platform/loudness_library.h"

namespace platform {
namespace {

constexpr char kLoudnessLibrary[] = "libebur128.so.1";

struct LoadedLoudness {
  LoudnessApi api;
  bool ready = false;
  std::string failure;  // why it is not ready
};

template <typename Function>
bool FindFunction(void* library, const char* name, Function* function, std::string* failure) {
  *function = reinterpret_cast<Function>(::dlsym(library, name));
  if (*function != nullptr) return true;
  *failure = std::string(kLoudnessLibrary) + " has no " + name;
  return false;
}

void LoadLoudness(LoadedLoudness* loaded) {
  void* library = ::dlopen(kLoudnessLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    loaded->failure = std::string(kLoudnessLibrary) + " cannot be loaded";
    if (why != nullptr) loaded->failure += std::string(": ") + why;
    return;
  }
  LoudnessApi& api = loaded->api;
  std::string* failure = &loaded->failure;
  if (!FindFunction(library, "ebur128_init", &api.init, failure) ||
      !FindFunction(library, "ebur128_destroy", &api.destroy, failure) ||
      !FindFunction(library, "ebur128_add_frames_int", &api.add_frames_int, failure) ||
      !FindFunction(library, "ebur128_loudness_momentary", &api.loudness_momentary, failure) ||
      !FindFunction(library, "ebur128_loudness_global", &api.loudness_global, failure) ||
      !FindFunction(library, "ebur128_sample_peak", &api.sample_peak, failure) ||
      !FindFunction(library, "ebur128_true_peak", &api.true_peak, failure) ||
      !FindFunction(library, "ebur128_get_version", &api.get_version, failure)) {
    ::dlclose(library);
    return;
  }
  // The library stays loaded for the process's life.
  loaded->ready = true;
}

}  // namespace

const LoudnessApi* LoudnessLibrary(std::string* failure) {
  static LoadedLoudness loaded;
  static std::once_flag once;
  std::call_once(once, [] { LoadLoudness(&loaded); });
  if (!loaded.ready && failure != nullptr) *failure = loaded.failure;
  return loaded.ready ? &loaded.api : nullptr;
}

}  // namespace platform
