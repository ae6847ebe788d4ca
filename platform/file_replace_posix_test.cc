#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_size_limit.h"
#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

using platform::ReplaceResult;

// Each way a replacement can end: the target keeps its older contents
// unless the answer is kReplaced, and no temporary file stays behind.
TEST(ReplaceFileContentsTest, TargetIsWholeOrUntouchedAndNoTemporaryStays) {
  struct Case {
    const char* what;
    // "full": writes fail after 2 bytes (a file-size limit stands for the
    // full disk); "folder": a folder holds the name; "link": a link to a
    // file elsewhere holds it.
    const char* blocker;
    ReplaceResult expected;
  };
  const Case cases[] = {
      {"plain", "", ReplaceResult::kReplaced},
      {"disk full", "full", ReplaceResult::kWriteFailed},
      {"name taken by a folder", "folder", ReplaceResult::kNotRenamed},
      {"name taken by a link", "link", ReplaceResult::kReplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const std::string target = dir.Path("t.dat");
    const std::string blocker = c.blocker;
    dir.Write("elsewhere", "not to be written");
    if (blocker == "folder") {
      ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
    } else if (blocker == "link") {
      ASSERT_EQ(::symlink(dir.Path("elsewhere").c_str(), target.c_str()), 0);
    } else {
      dir.Write("t.dat", "older");
    }
    std::string temporary;
    ReplaceResult result;
    if (blocker == "full") {
      // In a child, whose limit ends with it.
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::FailWritesPastFileSizeLimit();
        struct rlimit limit = {2, 2};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(static_cast<int>(platform::ReplaceFileContents(target.c_str(), "newer", 5)));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      result = static_cast<ReplaceResult>(WEXITSTATUS(status));
    } else {
      result = platform::ReplaceFileContents(target.c_str(), "newer", 5, &temporary);
      // "t.dat." + eight letters or digits + ".tmp", beside the target.
      EXPECT_EQ(temporary.size(), target.size() + 13) << temporary;
      EXPECT_EQ(temporary.compare(0, target.size() + 1, target + "."), 0) << temporary;
    }
    EXPECT_EQ(result, c.expected);
    // Nothing but the target (or what holds its name) and the other file.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"elsewhere", "t.dat"}));
    EXPECT_EQ(dir.Read("elsewhere"), "not to be written");
    if (c.expected == ReplaceResult::kReplaced) {
      EXPECT_EQ(dir.Read("t.dat"), "newer");
      struct stat st;
      ASSERT_EQ(::lstat(target.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));  // the link itself was replaced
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
