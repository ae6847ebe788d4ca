/*
 * Loads libebur128 at run time and fills the table of its functions once per process. The first
 * LoudnessLibrary call runs LoadLoudness under a once flag; later calls only read the stored
 * result, whether success or failure.
 */
#include <mutex>

#include "platform/loudness_library.h"
#include "platform/system_library_posix.h"

namespace platform {
namespace {

constexpr char kLoudnessLibrary[] = "libebur128.so.1";

struct LoadedLoudness {
  LoudnessApi api;
  bool ready = false;
  std::string failure;  // why it is not ready
};

// All or nothing: the || chain stops at the first function not found, and ready is set only after
// the last one is.
void LoadLoudness(LoadedLoudness* loaded) {
  void* library = OpenSystemLibrary(kLoudnessLibrary, &loaded->failure);
  if (library == nullptr) return;
  LoudnessApi& api = loaded->api;
  std::string* failure = &loaded->failure;
  if (!FindSystemFunction(library, kLoudnessLibrary, "ebur128_init", &api.init, failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_destroy", &api.destroy, failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_add_frames_int", &api.add_frames_int,
                          failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_loudness_momentary",
                          &api.loudness_momentary, failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_loudness_global",
                          &api.loudness_global, failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_sample_peak", &api.sample_peak,
                          failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_true_peak", &api.true_peak,
                          failure) ||
      !FindSystemFunction(library, kLoudnessLibrary, "ebur128_get_version", &api.get_version,
                          failure)) {
    // The table may already hold addresses inside the library being closed; with ready still
    // false, it is never handed out.
    CloseSystemLibrary(library);
    return;
  }
  // The library stays loaded for the process's life.
  loaded->ready = true;
}

}  // namespace

const LoudnessApi* LoudnessLibrary(std::string* failure) {
  static LoadedLoudness loaded;
  static std::once_flag once;
  // Threads arriving during the load wait for it to finish. A failed load is not tried again.
  std::call_once(once, [] { LoadLoudness(&loaded); });
  if (!loaded.ready && failure != nullptr) *failure = loaded.failure;
  return loaded.ready ? &loaded.api : nullptr;
}

}  // namespace platform
