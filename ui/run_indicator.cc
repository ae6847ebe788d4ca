/*
 * Turns a run's progress and outcome into taskbar button values, holding no state of its own. The
 * caller therefore keeps the last indication shown and hands it to TaskbarAtEnd, which needs it
 * for a stopped run.
 */
#include "ui/run_indicator.h"

namespace {

TaskbarIndication Bar(TaskbarState state, uint32_t done, uint32_t total) {
  TaskbarIndication bar;
  bar.state = state;
  bar.done = done;
  bar.total = total;
  return bar;
}

}  // namespace

TaskbarIndication TaskbarAtStart() { return Bar(TaskbarState::kIndeterminate, 0, 0); }

TaskbarIndication TaskbarForFiles(int done, int total) {
  if (total <= 0) return TaskbarAtStart();
  // Clamping comes before the casts, since a negative count would turn into a huge unsigned one.
  const int clamped = done < 0 ? 0 : done > total ? total : done;
  return Bar(TaskbarState::kNormal, static_cast<uint32_t>(clamped), static_cast<uint32_t>(total));
}

TaskbarIndication TaskbarForLink(int percent) {
  const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  return Bar(TaskbarState::kNormal, static_cast<uint32_t>(clamped), 100);
}

TaskbarIndication TaskbarAtEnd(StepResult result, const TaskbarIndication& last) {
  switch (result) {
    case StepResult::kDone:
      return Bar(TaskbarState::kNone, 0, 0);
    case StepResult::kFailed:
      return Bar(TaskbarState::kError, 1, 1);
    case StepResult::kClosed:
      break;
  }
  // A stop at 116 of 300 stays at 116 of 300 in yellow; a busy bar has total 0, so it becomes 1 of
  // 1.
  const bool has_share =
      last.total > 0 && (last.state == TaskbarState::kNormal ||
                         last.state == TaskbarState::kPaused || last.state == TaskbarState::kError);
  return has_share ? Bar(TaskbarState::kPaused, last.done, last.total)
                   : Bar(TaskbarState::kPaused, 1, 1);
}

bool FlashesAtEnd(StepResult result, bool window_in_front) {
  return !window_in_front && result != StepResult::kClosed;
}
