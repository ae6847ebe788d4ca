// The system's answer that names the length, and the limits, on POSIX.
#include <errno.h>
#include <gtest/gtest.h>

#include "platform/path_limit.h"

namespace {

using Over = platform::PathLengthVerdict::Over;

TEST(PathLimitPosixTest, TheSystemsAnswerIsNotedAndKept) {
  struct Case {
    int error;
    Over over;
  } cases[] = {
      {ENAMETOOLONG, Over::kWholePath},
      {ENOENT, Over::kNo},
      {EACCES, Over::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    errno = c.error;
    // The noted name is the path asked about below plus ".k3v9q0aa.tmp"; the '.' right after the
    // shared part lets the remembered failure count for it.
    platform::NoteFailedPath("/p/x.ogg.k3v9q0aa.tmp");
    EXPECT_EQ(errno, c.error);  // left for the caller
    const platform::PathLengthVerdict verdict = platform::LastFailureLength("/p/x.ogg");
    EXPECT_EQ(verdict.over, c.over);
    // 21 is the noted name's 8 + 9 + 4 bytes, not the 8 of the path asked about.
    EXPECT_EQ(verdict.length, c.over == Over::kNo ? 0u : 21u);
    EXPECT_TRUE(verdict.in_bytes);
  }
  const platform::PathLimits limits = platform::SystemPathLimits();
  // Counts the terminator, so the longest path is 4095 bytes.
  EXPECT_EQ(limits.whole, 4096u);
  EXPECT_EQ(limits.name, 255u);
  EXPECT_FALSE(limits.setting_lifts_whole);
}

}  // namespace
