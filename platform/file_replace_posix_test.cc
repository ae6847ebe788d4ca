#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

using platform::ReplaceResult;

// Each way a replacement can end: the target keeps its older contents
// unless the answer is kReplaced, and no temporary file stays behind.
TEST(ReplaceFileContentsTest, TargetIsWholeOrUntouchedAndNoTemporaryStays) {
  struct Case {
    const char* what;
    const char*
        blocker;  // "full": the temporary file is /dev/full; "folder": a folder holds the name
    ReplaceResult expected;
  };
  const Case cases[] = {
      {"plain", "", ReplaceResult::kReplaced},
      {"disk full", "full", ReplaceResult::kWriteFailed},
      {"name taken by a folder", "folder", ReplaceResult::kNotRenamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string target = dir.Path("t.dat");
    const std::string blocker = c.blocker;
    if (blocker == "folder") {
      ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
    } else {
      dir.Write("t.dat", "older");
    }
    if (blocker == "full") {
      ASSERT_EQ(::symlink("/dev/full", (target + ".tmp").c_str()), 0);
    }
    std::string temporary;
    EXPECT_EQ(platform::ReplaceFileContents(target.c_str(), "newer", 5, &temporary), c.expected);
    EXPECT_EQ(temporary, target + ".tmp");
    struct stat st;
    EXPECT_NE(::lstat(temporary.c_str(), &st), 0);
    if (c.expected == ReplaceResult::kReplaced) {
      EXPECT_EQ(dir.Read("t.dat"), "newer");
    } else if (blocker != "folder") {
      EXPECT_EQ(dir.Read("t.dat"), "older");
    }
  }
}

TEST(ReplaceFileContentsTest, MissingFolderIsNotCreatedAndEmptyContentsAreAFile) {
  test_support::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(platform::ReplaceFileContents(dir.Path("none/t.dat").c_str(), "x", 1),
            ReplaceResult::kNotCreated);
  EXPECT_EQ(platform::ReplaceFileContents(dir.Path("empty.dat").c_str(), nullptr, 0),
            ReplaceResult::kReplaced);
  struct stat st;
  ASSERT_EQ(::stat(dir.Path("empty.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

}  // namespace
