#include "ui/redraw_throttle.h"

int64_t CRedrawThrottle::Changed(int64_t now) {
  if (state_ != State::kIdle) return -1;
  const int64_t since = now - last_drawn_;
  if (!drawn_ || since >= interval_ || since < 0) {
    state_ = State::kRequested;
    return 0;
  }
  state_ = State::kArranged;
  return interval_ - since;
}

void CRedrawThrottle::Drawn(int64_t now) {
  // A draw that was arranged still comes: it finds nothing new, which
  // costs one paint, not a lost line.
  if (state_ == State::kRequested) state_ = State::kIdle;
  drawn_ = true;
  last_drawn_ = now;
}
