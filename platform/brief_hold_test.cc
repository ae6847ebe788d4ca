// When a rename or removal is tried again for another program's brief hold,
// and for how long: the decision itself, with the waits recorded instead of
// slept.
#include "platform/brief_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BriefHoldTest, TheWaitsGrowAndAddUpToAboutTwoSeconds) {
  std::vector<int> waits;
  for (int retry = 0; platform::BriefHoldWaitMilliseconds(retry) >= 0; ++retry) {
    waits.push_back(platform::BriefHoldWaitMilliseconds(retry));
    ASSERT_LT(retry, 100) << "the waits never end";
  }
  ASSERT_GE(waits.size(), 8u);
  EXPECT_EQ(waits.front(), 5);
  for (size_t i = 1; i < waits.size(); ++i) {
    EXPECT_GE(waits[i], waits[i - 1]) << i;
    EXPECT_LE(waits[i], 250) << i;
  }
  int total = 0;
  for (int wait : waits) total += wait;
  EXPECT_EQ(total, platform::BriefHoldTotalMilliseconds());
  EXPECT_GE(total, 2000);
  EXPECT_LE(total, 2300);
  EXPECT_EQ(platform::BriefHoldWaitMilliseconds(-1), -1);
}

struct RetryCase {
  const char* what;
  int failures;   // attempts that fail before one succeeds (-1: all fail)
  bool held;      // what `held` answers after a failure
  bool succeeds;  // the answer
  int attempts;   // attempts made
};

TEST(BriefHoldTest, RetriesOnlyWhileHeldAndOnlyForAsLongAsTheWaitsLast) {
  int all_waits = 0;
  while (platform::BriefHoldWaitMilliseconds(all_waits) >= 0) ++all_waits;
  const RetryCase cases[] = {
      {"first attempt succeeds", 0, true, true, 1},
      {"held briefly, then free", 3, true, true, 4},
      {"not a hold: one attempt", 3, false, false, 1},
      {"held for good: every wait, then the failure", -1, true, false, all_waits + 1},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.what);
    int attempts = 0;
    int slept = 0;
    int held_asked = 0;
    const bool result = platform::RetryWhileHeldBriefly(
        [&] {
          ++attempts;
          return c.failures >= 0 && attempts > c.failures;
        },
        [&] {
          ++held_asked;
          return c.held;
        },
        [&](int milliseconds) { slept += milliseconds; });
    EXPECT_EQ(result, c.succeeds);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(held_asked, c.succeeds ? c.attempts - 1 : c.attempts);
    if (c.held && !c.succeeds) {
      EXPECT_EQ(slept, platform::BriefHoldTotalMilliseconds());
    }
    if (!c.held) {
      EXPECT_EQ(slept, 0);
    }
  }
}

}  // namespace
