#pragma once

#include "ui/log_line.h"

// The three kinds of log line and the colour each is printed in: the log
// tells a line's kind by its colour alone (COutputWindow::Print takes the
// colour), so these are the only colours the program prints lines in.
enum class LogKind {
  kStage,    // a stage begins or ends: "*** ... ***"
  kResult,   // what one file gave, and every line in another colour
  kProblem,  // a rule broken or a step failed
};

// A colour as Print takes it: red, green and blue parts, 0 to 255.
struct LogColourParts {
  int red;
  int green;
  int blue;
};

constexpr LogColourParts kStageColour = {32, 32, 224};  // blue
constexpr LogColourParts kResultColour = {32, 32, 32};  // near black
constexpr LogColourParts kProblemColour = {255, 0, 0};  // red

constexpr LogColourParts ColourOfLogKind(LogKind kind) {
  return kind == LogKind::kStage     ? kStageColour
         : kind == LogKind::kProblem ? kProblemColour
                                     : kResultColour;
}

// The kind of a line printed in these parts, each taken modulo 256: the
// stage and problem colours give their kinds, any other colour kResult.
inline LogKind LogKindOfColour(int red, int green, int blue) {
  const uint32_t colour = LogColour(red, green, blue);
  if (colour == LogColour(kProblemColour.red, kProblemColour.green, kProblemColour.blue)) {
    return LogKind::kProblem;
  }
  if (colour == LogColour(kStageColour.red, kStageColour.green, kStageColour.blue)) {
    return LogKind::kStage;
  }
  return LogKind::kResult;
}
