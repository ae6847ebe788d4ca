#pragma once

#include <functional>

// Another program often holds a file for a moment just after it was written:
// a virus scanner, an indexer or a sync client opens it for a few
// milliseconds up to a second or two. A rename or removal that meets such a
// hold is tried again, waiting a little longer each time, for about two
// seconds in all; a hold that lasts longer is reported as it was met.
namespace platform {

// The wait before retry number `retry` (0 for the first retry), in
// milliseconds, or -1 once the waits are used up. The waits grow from 5 ms
// to 250 ms and add up to about 2 s.
int BriefHoldWaitMilliseconds(int retry);
// The sum of every wait of BriefHoldWaitMilliseconds.
int BriefHoldTotalMilliseconds();

// Runs `attempt` until it answers true. After a failed attempt `held`
// (called right away, while the system's error of the attempt is still the
// thread's last one) tells whether the failure may be a brief hold; when
// not, or when the waits are used up, the answer is false, with the
// system's error of the last attempt left as the thread's last one.
// `sleep` waits the given milliseconds (SleepMilliseconds unless a test
// gives its own).
bool RetryWhileHeldBriefly(const std::function<bool()>& attempt, const std::function<bool()>& held,
                           const std::function<void(int)>& sleep = nullptr);

}  // namespace platform
