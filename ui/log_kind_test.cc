/*
 * Checks that a line's colour gives back its kind, with parts outside 0 to 255 and with each
 * kind's own colour.
 */
#include "ui/log_kind.h"

#include <gtest/gtest.h>

namespace {

TEST(LogKindTest, EachColourTellsItsKind) {
  // In the wrapped cases 511, 256, -256 reduce to 255, 0, 0, the problem colour; -1 reduces to 255
  // and 736 to 224.
  const struct {
    int red, green, blue;
    LogKind kind;
  } cases[] = {
      {32, 32, 224, LogKind::kStage},
      {255, 0, 0, LogKind::kProblem},
      {32, 32, 32, LogKind::kResult},
      // Each part is taken modulo 256, as Print takes it.
      {255 + 256, 256, -256, LogKind::kProblem},
      {-1, 0, 0, LogKind::kProblem},
      {32 - 256, 32, 224 + 512, LogKind::kStage},
      // Any other colour is no stage and no problem.
      {254, 0, 0, LogKind::kResult},
      {255, 0, 1, LogKind::kResult},
      {32, 32, 225, LogKind::kResult},
      {0, 0, 0, LogKind::kResult},
      {255, 255, 255, LogKind::kResult},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogKindOfColour(c.red, c.green, c.blue), c.kind)
        << c.red << "," << c.green << "," << c.blue;
  }
}

// Fails when two kinds are given the same colour.
TEST(LogKindTest, EachKindIsPrintedInAColourThatTellsIt) {
  for (LogKind kind : {LogKind::kStage, LogKind::kResult, LogKind::kProblem}) {
    const LogColourParts colour = ColourOfLogKind(kind);
    EXPECT_EQ(LogKindOfColour(colour.red, colour.green, colour.blue), kind);
  }
}

}  // namespace
