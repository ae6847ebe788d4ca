#include "ui/redraw_throttle.h"

int64_t CRedrawThrottle::Changed(int64_t now) {
  if (state_ == State::kRequested) return -1;
  const int64_t since = now - last_drawn_;
  const bool due = !drawn_ || since >= interval_ || since < 0;
  // An arranged draw whose time has passed waits for a timer, which the
  // system sends only when no other message is pending: a busy run would
  // hold it back. The next change draws instead.
  if (state_ == State::kArranged && !due) return -1;
  if (due) {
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
