// New files, temporary names and the project lock on Windows: the same
// contracts as on POSIX, with device names where POSIX has links.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/project_lock.h"
#include "platform/temporary_file.h"
#include "testing/test_support.h"

namespace {

TEST(TemporaryFileWin32Test, ANewFileIsMadeOnlyWhereNothingIsNamed) {
  test_support::TempFolder dir;
  dir.Write("file", "kept too");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("folder")));
  struct Case {
    std::string path;
    platform::NewFileResult result;
  } cases[] = {
      {dir.Path("free"), platform::NewFileResult::kCreated},
      {dir.Path("file"), platform::NewFileResult::kNameTaken},
      {dir.Path("folder"), platform::NewFileResult::kNameTaken},
      {dir.Path("missing/free"), platform::NewFileResult::kFailed},
      {"NUL", platform::NewFileResult::kNameTaken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::FileHandle file = platform::kInvalidFile;
    EXPECT_EQ(platform::CreateNewFile(c.path.c_str(), &file), c.result);
    EXPECT_EQ(file != platform::kInvalidFile, c.result == platform::NewFileResult::kCreated);
    EXPECT_TRUE(c.result != platform::NewFileResult::kCreated || platform::WriteFile(file, "n", 1));
    platform::CloseFile(file);
  }
  EXPECT_EQ(dir.Read("free"), "n");
  EXPECT_EQ(dir.Read("file"), "kept too");
}

TEST(TemporaryFileWin32Test, TemporaryNamesAreFreshBesideTheFinalName) {
  test_support::TempFolder dir;
  const std::string final_path = dir.Path("x.ogg");
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string name;
    platform::FileHandle file = platform::CreateTemporaryFile(final_path.c_str(), ".tmp", &name);
    ASSERT_NE(file, platform::kInvalidFile);
    platform::CloseFile(file);
    ASSERT_EQ(name.size(), final_path.size() + 1 + 8 + 4) << name;
    EXPECT_EQ(name.compare(0, final_path.size() + 1, final_path + "."), 0) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);
}

TEST(TemporaryFileWin32Test, AProjectLockIsHeldByOneHolderAtATime) {
  test_support::TempFolder dir;
  const std::string path = dir.Path("sonBinder.lock");
  platform::ProjectLock first;
  platform::ProjectLock second;
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kBusy);
  EXPECT_FALSE(second.IsHeld());
  first.Unlock();
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  second.Unlock();
  EXPECT_TRUE(test_support::PathExists(path));  // the file stays for the next run
  EXPECT_EQ(first.TryLock(dir.Path("missing/sonBinder.lock").c_str()),
            platform::ProjectLock::Result::kFailed);
  EXPECT_EQ(first.TryLock("NUL"), platform::ProjectLock::Result::kFailed);
}

}  // namespace
