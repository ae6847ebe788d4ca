#include "platform/loudness_library.h"

// libebur128 is linked in (a static library): the table is its functions.
namespace platform {

const LoudnessApi* LoudnessLibrary(std::string* /*failure*/) {
  static const LoudnessApi api = [] {
    LoudnessApi linked;
    linked.init = ebur128_init;
    linked.destroy = ebur128_destroy;
    linked.add_frames_int = ebur128_add_frames_int;
    linked.loudness_momentary = ebur128_loudness_momentary;
    linked.loudness_global = ebur128_loudness_global;
    linked.sample_peak = ebur128_sample_peak;
    linked.true_peak = ebur128_true_peak;
    linked.get_version = ebur128_get_version;
    return linked;
  }();
  return &api;
}

}  // namespace platform
