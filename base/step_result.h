#pragma once

// How a step of the run ended, where "the user closed the window" must be
// told apart from an error (which has been reported where it was met).
enum class StepResult {
  kDone,
  kFailed,
  kClosed,
};
