// The bound on an HTTP body as it arrives: what is appended, what is
// refused, and the memory held on the way.
#include "platform/http_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::AppendWithinBound;
using platform::BodyAppend;

// A body fed in chunks (of the sizes a client's reads give) up to its
// bound: every chunk that fits is taken whole, the first that does not is
// refused with nothing of it taken, and at no step does the body hold more
// memory than the bound.
TEST(HttpBodyTest, ABodyNeverHoldsMoreThanItsBound) {
  struct Case {
    const char* what;
    uint64_t bound;
    std::vector<size_t> chunks;
    uint64_t announced;
    size_t taken;  // the chunks appended before one is refused (all: none refused)
  } cases[] = {
      {"to the byte",
       100000,
       {16384, 16384, 16384, 16384, 16384, 16384, 1696},
       platform::kNoAnnouncedLength,
       7},
      {"a byte past",
       100000,
       {16384, 16384, 16384, 16384, 16384, 16384, 1697},
       platform::kNoAnnouncedLength,
       6},
      {"one chunk past",
       98304,
       {16384, 16384, 16384, 16384, 16384, 16384, 16384},
       platform::kNoAnnouncedLength,
       6},
      {"small reads", 1000, std::vector<size_t>(1001, 1), platform::kNoAnnouncedLength, 1000},
      {"announced within", 100000, {16384, 16384, 16384, 16384, 16384, 16384, 1696}, 100000, 7},
      {"announced past (not believed)", 50000, {16384, 16384, 16384, 16384}, 100000, 3},
      {"announced short (not believed)",
       100000,
       {16384, 16384, 16384, 16384, 16384, 16384, 1696},
       20000,
       7},
      {"a first chunk past", 1000, {1001}, platform::kNoAnnouncedLength, 0},
      {"an empty chunk", 0, {0, 1}, platform::kNoAnnouncedLength, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    std::string expected;  // the chunks taken, in their order
    size_t taken = 0;
    for (size_t chunk : c.chunks) {
      const std::string bytes(chunk, static_cast<char>('a' + taken % 26));
      const BodyAppend appended =
          AppendWithinBound(&body, bytes.data(), bytes.size(), c.bound, c.announced);
      EXPECT_LE(body.capacity(), std::max<uint64_t>(c.bound, 15)) << "after chunk " << taken;
      if (appended != BodyAppend::kAppended) {
        EXPECT_EQ(appended, BodyAppend::kPastBound);
        break;
      }
      expected += bytes;
      ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(body, expected);
  }
}

// A body whose length was announced within its bound takes that memory at
// once: one allocation, however many chunks.
TEST(HttpBodyTest, AnAnnouncedLengthIsTakenOnce) {
  std::string body;
  const std::string chunk(1000, 'x');
  ASSERT_EQ(AppendWithinBound(&body, chunk.data(), chunk.size(), 1 << 20, 12345),
            BodyAppend::kAppended);
  EXPECT_EQ(body.capacity(), 12345u);
  const char* const held = body.data();
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(AppendWithinBound(&body, chunk.data(), chunk.size(), 1 << 20, 12345),
              BodyAppend::kAppended);
  }
  ASSERT_EQ(AppendWithinBound(&body, chunk.data(), 345, 1 << 20, 12345), BodyAppend::kAppended);
  EXPECT_EQ(body.size(), 12345u);
  EXPECT_EQ(body.data(), held);
}

}  // namespace
