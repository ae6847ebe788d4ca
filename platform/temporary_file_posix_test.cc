// Links at the name of a new file or of the project lock: never followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/project_lock.h"
#include "platform/temporary_file.h"
#include "testing/test_support.h"

namespace {

TEST(TemporaryFilePosixTest, ANewFileIsNotMadeWhereALinkIsNamed) {
  test_support::TempFolder dir;
  const std::string outside = dir.Path("outside");
  dir.Write("outside", "kept");
  ASSERT_EQ(symlink(outside.c_str(), dir.Path("link").c_str()), 0);
  // The target is never made: an open that followed this link with O_CREAT alone would create it.
  ASSERT_EQ(symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
  for (const char* name : {"link", "dangling"}) {
    SCOPED_TRACE(name);
    platform::FileHandle file = platform::kInvalidFile;
    // O_EXCL makes open fail with EEXIST for both links, whether or not the target exists, and the
    // handle stays kInvalidFile.
    EXPECT_EQ(platform::CreateNewFile(dir.Path(name).c_str(), &file),
              platform::NewFileResult::kNameTaken);
    EXPECT_EQ(file, platform::kInvalidFile);
    platform::CloseFile(file);
  }
  EXPECT_EQ(dir.Read("outside"), "kept");
  EXPECT_FALSE(test_support::PathExists(dir.Path("nowhere")));  // a dangling link is not followed
}

TEST(TemporaryFilePosixTest, AProjectLockDoesNotFollowALinkAtItsName) {
  test_support::TempFolder dir;
  // Only the path is taken here; no file is made, so the link dangles and a file at this path
  // afterwards would show that TryLock had followed it.
  const std::string outside = dir.Path("outside");
  ASSERT_EQ(symlink(outside.c_str(), dir.Path("planted.lock").c_str()), 0);
  platform::ProjectLock lock;
  EXPECT_EQ(lock.TryLock(dir.Path("planted.lock").c_str()), platform::ProjectLock::Result::kFailed);
  EXPECT_FALSE(test_support::PathExists(outside));
}

}  // namespace
