/*
 * The retry loop takes its pauses from a fixed schedule, which is walked again from its start for
 * every retry, so nothing is kept between calls. The total is summed from that same schedule.
 */
#include "platform/brief_hold.h"

#include "platform/threads.h"

namespace platform {
namespace {

// 5, 10, 20, 40, 80, 160 ms, then 250 ms each: 2065 ms in all.
constexpr int kFirstWait = 5;
constexpr int kLongestWait = 250;
constexpr int kTotalWait = 2000;

}  // namespace

int BriefHoldWaitMilliseconds(int retry) {
  if (retry < 0) return -1;
  int waited = 0;
  for (int i = 0;; ++i) {
    const int wait = i < 6 ? kFirstWait << i : kLongestWait;
    // Tested before this wait is added, so the last one may pass the limit: 1815 ms is still below
    // 2000, and retry 12 brings 2065.
    if (waited >= kTotalWait) return -1;
    if (i == retry) return wait;
    waited += wait;
  }
}

int BriefHoldTotalMilliseconds() {
  int total = 0;
  for (int retry = 0; BriefHoldWaitMilliseconds(retry) >= 0; ++retry) {
    total += BriefHoldWaitMilliseconds(retry);
  }
  return total;
}

bool RetryWhileHeldBriefly(const std::function<bool()>& attempt, const std::function<bool()>& held,
                           const std::function<void(int)>& sleep) {
  for (int retry = 0;; ++retry) {
    if (attempt()) return true;
    if (!held()) return false;
    const int wait = BriefHoldWaitMilliseconds(retry);
    if (wait < 0) return false;
    if (sleep) {
      sleep(wait);
    } else {
      SleepMilliseconds(wait);
    }
  }
}

}  // namespace platform
