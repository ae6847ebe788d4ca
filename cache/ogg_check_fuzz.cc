// Checks arbitrary bytes as the start of an Ogg Vorbis stream, with and
// without a format to match.
#include <cstddef>
#include <cstdint>

#include "cache/ogg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const cache::OggCheck any = cache::CheckOggVorbisStart(data, size, 0, 0);
  if (any == cache::OggCheck::kValid) {
    // A valid start is valid for its own channels and rate, and no other.
    if (cache::CheckOggVorbisStart(data, size, data[39], 0) != cache::OggCheck::kValid ||
        cache::CheckOggVorbisStart(data, size, data[39] + 1u, 0) == cache::OggCheck::kValid) {
      __builtin_trap();
    }
  }
  cache::CheckOggVorbisStart(data, size, 2, 44100);
  return 0;
}
