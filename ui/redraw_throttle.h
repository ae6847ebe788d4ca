#pragma once

#include <cstdint>

// Keeps a window from drawing more often than once per interval however
// fast its content changes (a run prints a line per file, far more often
// than anyone can read them). Times are milliseconds of a steady clock.
class CRedrawThrottle {
 public:
  explicit CRedrawThrottle(int64_t interval) : interval_(interval) {}

  // The content changed at `now`. Answers 0: draw at once (invalidate);
  // a positive number: arrange one draw that many milliseconds from now (a
  // timer) and call Due when it comes; -1: a draw is on its way already.
  // A draw arranged for a time that has passed gives way to 0: the caller
  // draws at once (the arranged one still comes and finds nothing new).
  int64_t Changed(int64_t now);
  // The arranged time has come: the caller draws now (invalidates).
  void Due() { state_ = State::kRequested; }
  // The content was drawn at `now`, for whatever reason.
  void Drawn(int64_t now);
  int64_t interval() const { return interval_; }

 private:
  enum class State { kIdle, kRequested, kArranged };
  int64_t interval_;
  State state_ = State::kIdle;
  bool drawn_ = false;
  int64_t last_drawn_ = 0;
};
