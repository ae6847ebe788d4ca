#include "ui/redraw_throttle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A window's side of the throttle, in simulated time: an invalidation is
// painted at the next pump, an arranged timer fires when its time comes.
struct CSimulatedWindow {
  explicit CSimulatedWindow(int64_t interval) : throttle(interval) {}

  void Change(int64_t now) {
    last_change = now;
    const int64_t wait = throttle.Changed(now);
    if (wait == 0) invalidated = true;
    if (wait > 0) timer_at = now + wait;
  }
  void Pump(int64_t now) {
    // A busy queue holds the timer back: it comes only when nothing else
    // is pending.
    if (timer_at >= 0 && now >= timer_at && !timers_held) {
      timer_at = -1;
      throttle.Due();
      invalidated = true;
    }
    if (invalidated) {
      invalidated = false;
      throttle.Drawn(now);
      ++paints;
      last_paint = now;
    }
  }

  CRedrawThrottle throttle;
  bool invalidated = false;
  int64_t timer_at = -1;
  int paints = 0;
  int64_t last_paint = -1;
  int64_t last_change = -1;
  bool timers_held = false;
};

TEST(RedrawThrottleTest, ManyChangesGiveAtMostOnePaintPerInterval) {
  struct Case {
    int64_t interval;
    int changes;
    int64_t every;  // milliseconds between changes (and pumps)
    int most_paints;
  };
  const Case cases[] = {
      {40, 10000, 1, 10000 / 40 + 1},  // a line per millisecond for 10 s: 251 paints
      {40, 100, 0, 2},                 // a burst: the first change, then the rest once
      {40, 50, 100, 50},               // slower than the interval: every change at once
      {30, 3000, 2, 6000 / 30 + 1},
  };
  for (const Case& c : cases) {
    CSimulatedWindow window(c.interval);
    int64_t now = 1000;
    for (int i = 0; i < c.changes; ++i) {
      window.Change(now);
      window.Pump(now);
      now += c.every;
    }
    // The pump goes on after the last change (the program waits for the
    // user): the last change is painted within one interval.
    for (int64_t t = now; t <= now + c.interval + 1; ++t) window.Pump(t);
    EXPECT_LE(window.paints, c.most_paints) << c.changes << " changes every " << c.every;
    EXPECT_GE(window.last_paint, window.last_change) << "the last change is painted";
    EXPECT_LE(window.last_paint, window.last_change + c.interval);
  }
}

TEST(RedrawThrottleTest, FirstChangeAndChangesAfterAQuietIntervalDrawAtOnce) {
  CRedrawThrottle throttle(40);
  EXPECT_EQ(throttle.Changed(5), 0);
  EXPECT_EQ(throttle.Changed(6), -1) << "the first draw is on its way";
  throttle.Drawn(7);
  EXPECT_EQ(throttle.Changed(17), 30) << "10 ms after a draw: one draw 30 ms later";
  EXPECT_EQ(throttle.Changed(18), -1);
  throttle.Drawn(20);  // a scroll painted meanwhile: the timer still comes
  EXPECT_EQ(throttle.Changed(21), -1);
  throttle.Due();
  throttle.Drawn(47);
  EXPECT_EQ(throttle.Changed(100), 0);
  // A clock that went back (it must not) draws at once rather than never.
  throttle.Drawn(100);
  EXPECT_EQ(throttle.Changed(50), 0);
}

// A run that keeps the message queue busy holds the timers back: the
// changes still draw at least once per interval, each change that finds the
// arranged time passed drawing at once.
TEST(RedrawThrottleTest, HeldBackTimersDoNotStopTheDrawing) {
  struct Case {
    int64_t interval;
    int64_t every;  // milliseconds between changes
    int64_t most_gap;
  };
  const Case cases[] = {
      {100, 1, 101},   // a change per millisecond: a draw every 100 ms
      {100, 30, 120},  // at most one interval and one change apart
      {40, 7, 47},
  };
  for (const Case& c : cases) {
    CSimulatedWindow window(c.interval);
    window.timers_held = true;
    int64_t now = 1000;
    int64_t last_paint = -1;
    int64_t widest_gap = 0;
    for (int i = 0; i < 200; ++i) {
      window.Change(now);
      window.Pump(now);
      if (window.last_paint != last_paint) {
        if (last_paint >= 0) widest_gap = std::max(widest_gap, window.last_paint - last_paint);
        last_paint = window.last_paint;
      }
      now += c.every;
    }
    EXPECT_GE(window.paints, static_cast<int>(200 * c.every / c.most_gap)) << c.every;
    EXPECT_LE(widest_gap, c.most_gap) << c.every;
  }
}

TEST(RedrawThrottleTest, ALateArrangedDrawGivesWayToTheNextChange) {
  CRedrawThrottle throttle(100);
  EXPECT_EQ(throttle.Changed(0), 0);
  throttle.Drawn(0);
  EXPECT_EQ(throttle.Changed(10), 90);
  EXPECT_EQ(throttle.Changed(99), -1) << "arranged, not yet due";
  EXPECT_EQ(throttle.Changed(150), 0) << "the timer is late: draw now";
  EXPECT_EQ(throttle.Changed(151), -1) << "that draw is on its way";
  throttle.Drawn(152);
  throttle.Due();  // the late timer comes after all
  throttle.Drawn(160);
  EXPECT_EQ(throttle.Changed(170), 90);
}

}  // namespace
