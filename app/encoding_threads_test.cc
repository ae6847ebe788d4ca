// The encoding threads allowed by the memory left and the largest source.
#include "app/encoding_threads.h"

#include <gtest/gtest.h>

namespace {

// Needs 64 bits: 4096 * kMiB is 2^32, one more than a 32-bit unsigned product can hold.
constexpr uint64_t kMiB = 1ull << 20;

TEST(EncodingThreadsTest, TheThreadsFitTheMemoryLeft) {
  const struct {
    const char* what;
    int wanted;
    // When false, `left` must not count: the row that sets it so passes 0 bytes, which would
    // otherwise cut its 12 threads to 1.
    bool known;
    uint64_t left;
    // Weighs double per thread, plus 16 MiB: for 2 MiB sources (2048 - 64) / (2 * 2 + 16) = 99
    // fit, so the 32 wanted decide.
    uint64_t largest;
    int threads;
  } cases[] = {
      {"short sounds: every core", 32, true, 2048 * kMiB, 2 * kMiB, 32},
      // (2048 - 64) / (2 * 300 + 16) = 3
      {"long music on a 32-thread machine, 2 GB", 32, true, 2048 * kMiB, 300 * kMiB, 3},
      // (4096 - 64) / (2 * 300 + 16) = 6
      {"the same, large address aware on 64-bit", 32, true, 4096 * kMiB, 300 * kMiB, 6},
      {"fewer wanted than fit", 4, true, 4096 * kMiB, 300 * kMiB, 4},
      {"not even one fits: one", 16, true, 100 * kMiB, 1024 * kMiB, 1},
      {"less than the reserve: one", 8, true, 10 * kMiB, 1 * kMiB, 1},
      {"memory unknown: as wanted", 12, false, 0, 300 * kMiB, 12},
      {"nothing wanted: one", 0, true, 2048 * kMiB, 1 * kMiB, 1},
      // exactly two fit: 64 + 2 * (2 * 100 + 16) MiB
      {"at the edge", 8, true, (64 + 432) * kMiB, 100 * kMiB, 2},
      {"a byte short of two", 8, true, (64 + 432) * kMiB - 1, 100 * kMiB, 1},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so only this text tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThreadsWithinMemory(c.wanted, c.known, c.left, c.largest), c.threads);
  }
}

}  // namespace
