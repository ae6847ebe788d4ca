// Checks arbitrary bytes as a cache entry, with and without an expected key.
#include <cstddef>
#include <cstdint>

#include "cache/cache_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cache::CacheKey found;
  const cache::EntryCheck check = cache::CheckEntry(data, size, nullptr, &found);
  if (check == cache::EntryCheck::kValid) {
    // A valid entry stays valid under its own key.
    if (cache::CheckEntry(data, size, &found) != cache::EntryCheck::kValid) __builtin_trap();
  }
  cache::CacheKey zero;
  cache::CheckEntry(data, size, &zero);
  return 0;
}
