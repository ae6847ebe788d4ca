#include "ui/run_indicator.h"

#include <gtest/gtest.h>

#include <ostream>

// How a failed check shows a bar (found by the argument's own namespace).
static const char* Name(TaskbarState state) {
  switch (state) {
    case TaskbarState::kNone:
      return "none";
    case TaskbarState::kIndeterminate:
      return "busy";
    case TaskbarState::kNormal:
      return "green";
    case TaskbarState::kError:
      return "red";
    case TaskbarState::kPaused:
      return "yellow";
  }
  return "?";
}

void PrintTo(const TaskbarIndication& bar, std::ostream* out) {
  *out << Name(bar.state) << " " << bar.done << "/" << bar.total;
}

namespace {

TaskbarIndication Bar(TaskbarState state, uint32_t done, uint32_t total) {
  TaskbarIndication bar;
  bar.state = state;
  bar.done = done;
  bar.total = total;
  return bar;
}

// A run's calls, in order, against what the button shows after each.
TEST(RunIndicatorTest, TheButtonFollowsTheRunStageByStage) {
  const TaskbarIndication busy = Bar(TaskbarState::kIndeterminate, 0, 0);
  EXPECT_EQ(TaskbarAtStart(), busy);
  struct Case {
    const char* what;
    TaskbarIndication shown;
    TaskbarIndication expected;
  } cases[] = {
      {"the first file of 300", TaskbarForFiles(0, 300), Bar(TaskbarState::kNormal, 0, 300)},
      {"116 of 300", TaskbarForFiles(116, 300), Bar(TaskbarState::kNormal, 116, 300)},
      {"all done", TaskbarForFiles(300, 300), Bar(TaskbarState::kNormal, 300, 300)},
      {"more done than listed", TaskbarForFiles(301, 300), Bar(TaskbarState::kNormal, 300, 300)},
      {"a negative count", TaskbarForFiles(-1, 300), Bar(TaskbarState::kNormal, 0, 300)},
      {"a row without files", TaskbarForFiles(0, 0), busy},
      {"the link at 0", TaskbarForLink(0), Bar(TaskbarState::kNormal, 0, 100)},
      {"the link at 58", TaskbarForLink(58), Bar(TaskbarState::kNormal, 58, 100)},
      {"the link past 100", TaskbarForLink(130), Bar(TaskbarState::kNormal, 100, 100)},
      {"the link below 0", TaskbarForLink(-5), Bar(TaskbarState::kNormal, 0, 100)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

TEST(RunIndicatorTest, TheOutcomeDecidesTheEndStateAndTheFlash) {
  const TaskbarIndication files = Bar(TaskbarState::kNormal, 116, 300);
  const TaskbarIndication busy = Bar(TaskbarState::kIndeterminate, 0, 0);
  struct Case {
    StepResult result;
    TaskbarIndication last;
    bool in_front;
    TaskbarIndication expected;
    bool flashes;
  } cases[] = {
      // Finished: no bar; the button flashes only for a window behind others.
      {StepResult::kDone, files, true, Bar(TaskbarState::kNone, 0, 0), false},
      {StepResult::kDone, files, false, Bar(TaskbarState::kNone, 0, 0), true},
      // Failed: a full red bar, wherever the run stopped, also before any
      // file (a script that cannot be read).
      {StepResult::kFailed, files, true, Bar(TaskbarState::kError, 1, 1), false},
      {StepResult::kFailed, busy, false, Bar(TaskbarState::kError, 1, 1), true},
      // Stopped by the user: yellow where it stopped, and no flash, in front
      // or not.
      {StepResult::kClosed, files, false, Bar(TaskbarState::kPaused, 116, 300), false},
      {StepResult::kClosed, files, true, Bar(TaskbarState::kPaused, 116, 300), false},
      {StepResult::kClosed, busy, false, Bar(TaskbarState::kPaused, 1, 1), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(TaskbarAtEnd(c.result, c.last), c.expected);
    EXPECT_EQ(FlashesAtEnd(c.result, c.in_front), c.flashes);
  }
}

}  // namespace
