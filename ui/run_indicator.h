#pragma once

#include <cstdint>

#include "base/step_result.h"

// What the program window shows of a run outside itself, on its taskbar
// button: the share of the row's files done while they are encoded, then
// the link's progress; at the end nothing after a finished run, a full red
// bar after a failure, and a paused (yellow) bar where the run was stopped.
// The button also flashes at the end of a run while the window is not in
// front, so that the user sees it end from another window. No window
// system here: the window applies what these answer.

enum class TaskbarState {
  kNone,           // no bar
  kIndeterminate,  // busy, no share known (the script is read, the lock taken)
  kNormal,         // green bar at done / total
  kError,          // red bar at done / total
  kPaused,         // yellow bar at done / total
};

struct TaskbarIndication {
  TaskbarState state = TaskbarState::kNone;
  uint32_t done = 0;
  uint32_t total = 0;

  bool operator==(const TaskbarIndication& other) const {
    return state == other.state && done == other.done && total == other.total;
  }
  bool operator!=(const TaskbarIndication& other) const { return !(*this == other); }
};

// The run has started: busy, nothing known yet.
TaskbarIndication TaskbarAtStart();
// `done` of `total` files of a row finished (clamped into 0 to total); a
// row of no files is busy with nothing known.
TaskbarIndication TaskbarForFiles(int done, int total);
// The link at `percent` (clamped into 0 to 100).
TaskbarIndication TaskbarForLink(int percent);
// The run ended with `result`, the button having shown `last`: no bar after
// a finished run; after a failure a red bar, full (a failure stops the run:
// no share of it is left to show); where it was stopped, a yellow one where
// the bar was (full when it showed none).
TaskbarIndication TaskbarAtEnd(StepResult result, const TaskbarIndication& last);
// Whether the button flashes when a run ends with `result`: when the window
// is not in front (another window is, or the window is minimised), unless
// the user stopped the run, who needs no telling.
bool FlashesAtEnd(StepResult result, bool window_in_front);
