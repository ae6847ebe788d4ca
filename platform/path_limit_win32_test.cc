// The system's answers that name the length, and the limits of this
// process, on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/path_limit.h"

namespace {

using Over = platform::PathLengthVerdict::Over;

TEST(PathLimitWin32Test, TheSystemsAnswerIsNotedAndKept) {
  struct Case {
    DWORD error;
    Over over;
  } cases[] = {
      {ERROR_FILENAME_EXCED_RANGE, Over::kWholePath},
      {ERROR_BUFFER_OVERFLOW, Over::kWholePath},
      {ERROR_PATH_NOT_FOUND, Over::kNo},  // a short path: really not found
      {ERROR_FILE_NOT_FOUND, Over::kNo},
      {ERROR_ACCESS_DENIED, Over::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ::SetLastError(c.error);
    platform::NoteFailedPath("C:\\p\\x.ogg.k3v9q0aa.tmp");
    EXPECT_EQ(::GetLastError(), c.error);  // left for the caller
    const platform::PathLengthVerdict verdict = platform::LastFailureLength("C:\\p\\x.ogg");
    EXPECT_EQ(verdict.over, c.over);
    EXPECT_EQ(verdict.length, c.over == Over::kNo ? 0u : 23u);
    EXPECT_EQ(verdict.limit, 0u);  // within the limits known here
  }
}

// ERROR_PATH_NOT_FOUND, which Windows answers for a path past MAX_PATH
// without long paths, says "too long" for the length alone.
TEST(PathLimitWin32Test, APathPastMaxPathIsTooLongWithoutLongPaths) {
  const std::string deep = "C:\\" + std::string(300, 'd');
  const std::string path =
      deep.substr(0, 100) + "\\" + deep.substr(100, 100) + "\\" + deep.substr(200, 100) + "\\x.ogg";
  ::SetLastError(ERROR_PATH_NOT_FOUND);
  platform::NoteFailedPath(path.c_str());
  const platform::PathLimits limits = platform::SystemPathLimits();
  const platform::PathLengthVerdict verdict = platform::LastFailureLength(path.c_str());
  EXPECT_EQ(limits.name, 255u);
  EXPECT_FALSE(limits.in_bytes);
  if (limits.setting_lifts_whole) {
    EXPECT_EQ(limits.whole, static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(verdict.over, Over::kWholePath);
    EXPECT_EQ(verdict.length, path.size());
    EXPECT_EQ(verdict.limit, 259u);
  } else {  // long paths enabled (and always under Wine)
    EXPECT_EQ(limits.whole, 32767u);
    EXPECT_EQ(verdict.over, Over::kNo);
  }
}

}  // namespace
