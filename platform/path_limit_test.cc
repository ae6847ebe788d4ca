// Paths refused for their length: the decision from what a failed call met,
// and what a real failed call on a name longer than any file system holds
// leaves to judge by.
#include "platform/path_limit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/temporary_file.h"
#include "testing/test_support.h"

namespace {

using Over = platform::PathLengthVerdict::Over;

TEST(PathLimitTest, TheVerdictFollowsTheLengthsAndTheSystemsAnswer) {
  // Windows without long paths: 260 with the terminator, names of 255.
  platform::PathLimits short_paths;
  short_paths.whole = 260;
  short_paths.name = 255;
  short_paths.setting_lifts_whole = true;
  // POSIX: PATH_MAX and NAME_MAX, in bytes.
  platform::PathLimits posix;
  posix.whole = 4096;
  posix.name = 255;
  posix.in_bytes = true;
  struct Case {
    const char* what;
    bool said_too_long;
    size_t whole;
    size_t longest_name;
    const platform::PathLimits* limits;
    Over over;
    size_t length;
    size_t limit;
  } cases[] = {
      {"a short path that failed for another reason", false, 40, 12, &short_paths, Over::kNo, 0, 0},
      {"the most a short path may hold", false, 259, 60, &short_paths, Over::kNo, 0, 0},
      {"one more: path not found for its length alone", false, 260, 60, &short_paths,
       Over::kWholePath, 260, 259},
      {"deep", false, 397, 60, &short_paths, Over::kWholePath, 397, 259},
      {"the system said too long within the limit (a folder's)", true, 250, 60, &short_paths,
       Over::kWholePath, 250, 0},
      {"a name of 255 is held", false, 300, 255, &posix, Over::kNo, 0, 0},
      {"a name of 256 is not, whatever the system said", false, 300, 256, &posix, Over::kOneName,
       256, 255},
      {"a long name goes before a long path", true, 5000, 300, &posix, Over::kOneName, 300, 255},
      {"ENAMETOOLONG", true, 4000, 200, &posix, Over::kWholePath, 4000, 0},
      {"PATH_MAX with its terminator", false, 4096, 200, &posix, Over::kWholePath, 4096, 4095},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::PathLengthVerdict verdict =
        platform::JudgePathLength(c.said_too_long, {c.whole, c.longest_name}, *c.limits);
    EXPECT_EQ(verdict.over, c.over);
    EXPECT_EQ(verdict.length, c.length);
    EXPECT_EQ(verdict.limit, c.limit);
    EXPECT_EQ(verdict.in_bytes, c.limits->in_bytes);
    EXPECT_EQ(verdict.setting_lifts_limit,
              c.over == Over::kWholePath && c.limits->setting_lifts_whole);
  }
}

TEST(PathLimitTest, NoLimitMeansNoVerdictFromTheLengths) {
  const platform::PathLimits none;
  EXPECT_EQ(platform::JudgePathLength(false, {100000, 1000}, none).over, Over::kNo);
  EXPECT_EQ(platform::JudgePathLength(true, {10, 5}, none).over, Over::kWholePath);
}

TEST(PathLimitTest, APathIsMeasuredFromTheCurrentFolderAsTheSystemCountsIt) {
  test_support::TempFolder dir;
  test_support::ScopedCurrentFolder here(dir.path());
  const std::string long_name(100, 'd');
  const platform::PathLengths name = platform::MeasurePath(("abc/" + long_name).c_str());
  EXPECT_EQ(name.longest_name, 100u);
  // The current folder is counted in front of a relative path on Windows,
  // where the limit holds for the full path; POSIX counts what it is handed.
  const size_t relative = 4 + 100;
  if (platform::SystemPathLimits().in_bytes) {
    EXPECT_EQ(name.whole, relative);
  } else {
    EXPECT_GT(name.whole, relative + 3);
  }
  const platform::PathLengths longer = platform::MeasurePath(("abc\\" + long_name + "ij").c_str());
  EXPECT_EQ(longer.whole, name.whole + 2);
  EXPECT_EQ(longer.longest_name, 102u);
  // 表 is two CP932 bytes: one UTF-16 unit on Windows, three UTF-8 bytes.
  const size_t unit = platform::SystemPathLimits().in_bytes ? 3 : 1;
  EXPECT_EQ(platform::MeasurePath("\x95\x5c").whole + 2, platform::MeasurePath("ab").whole + unit);
}

// A name longer than any file system holds: the create fails, and the
// failure is judged by the name the system was handed (the temporary one,
// made from the final name).
TEST(PathLimitTest, AFailedCreateOfANameTooLongIsJudgedByThatName) {
  test_support::TempFolder dir;
  const std::string final_path = dir.Path(std::string(250, 'n') + ".ogg");
  std::string temporary;
  const platform::FileHandle file =
      platform::CreateTemporaryFile(final_path.c_str(), ".tmp", &temporary);
  ASSERT_EQ(file, platform::kInvalidFile);
  const platform::PathLengthVerdict verdict = platform::LastFailureLength(final_path.c_str());
  EXPECT_EQ(verdict.over, Over::kOneName);
  EXPECT_EQ(verdict.length, 254u + 1 + 8 + 4);  // "nnn….ogg.xxxxxxxx.tmp"
  EXPECT_EQ(verdict.limit, 255u);
  // The final name alone is held; another path is judged by itself.
  const std::string short_path = dir.Path("short.ogg");
  EXPECT_EQ(platform::LastFailureLength(short_path.c_str()).over, Over::kNo);
}

TEST(PathLimitTest, EveryFailedPathCallIsJudged) {
  test_support::TempFolder dir;
  dir.Write("standing", "s");
  const std::string standing = dir.Path("standing");
  // A name made from "short" (as a temporary is made from its final
  // name) that no file system holds: only what the failed call noted
  // leads from "short" to it.
  const std::string made_from = dir.Path("short");
  const std::string path = made_from + "." + std::string(300, 'f');
  const std::string missing = dir.Path("missing");
  const char* p = path.c_str();
  platform::FileHandle file = platform::kInvalidFile;
  struct Case {
    const char* what;
    std::function<bool()> fails;
  } cases[] = {
      {"open", [&] { return platform::OpenFileForRead(p) == platform::kInvalidFile; }},
      {"create", [&] { return platform::CreateFileForWrite(p) == platform::kInvalidFile; }},
      {"new file",
       [&] { return platform::CreateNewFile(p, &file) == platform::NewFileResult::kFailed; }},
      {"folder", [&] { return !platform::MakeFolder(p); }},
      {"current folder", [&] { return !platform::ChangeCurrentFolder(p); }},
      {"remove", [&] { return !platform::RemoveFile(p); }},
      {"rename", [&] { return !platform::RenameFile(p, standing.c_str()); }},
  };
  EXPECT_EQ(platform::LastFailureLength(made_from.c_str()).over, Over::kNo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failure on another path first: the call must note its own.
    ASSERT_EQ(platform::OpenFileForRead(missing.c_str()), platform::kInvalidFile);
    ASSERT_TRUE(c.fails());
    const platform::PathLengthVerdict verdict = platform::LastFailureLength(made_from.c_str());
    EXPECT_EQ(verdict.over, Over::kOneName);
    EXPECT_EQ(verdict.length, 306u);
    EXPECT_EQ(platform::LastFailureLength(missing.c_str()).over, Over::kNo);
  }
  EXPECT_EQ(dir.Read("standing"), "s");
}

}  // namespace
