// New files, temporary names and the project lock: the contracts both
// systems keep. What only one system has (links on POSIX, device names on
// Windows) is tested in temporary_file_posix_test.cc and
// temporary_file_win32_test.cc.
#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/project_lock.h"
#include "testing/test_support.h"

namespace {

TEST(TemporaryFileTest, ANewFileIsMadeOnlyWhereNothingIsNamed) {
  test_support::TempFolder dir;
  dir.Write("file", "kept too");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("folder")));
  // The rows cover a free name, one taken by a file or a folder, and one in a folder that does not
  // exist, which must fail rather than count as taken.
  struct Case {
    const char* name;
    platform::NewFileResult result;
  } cases[] = {
      {"free", platform::NewFileResult::kCreated},
      {"file", platform::NewFileResult::kNameTaken},
      {"folder", platform::NewFileResult::kNameTaken},
      {"missing/free", platform::NewFileResult::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FileHandle file = platform::kInvalidFile;
    EXPECT_EQ(platform::CreateNewFile(dir.Path(c.name).c_str(), &file), c.result);
    EXPECT_EQ(file != platform::kInvalidFile, c.result == platform::NewFileResult::kCreated);
    // The write runs only for a created file, since || stops at the first true side; it shows that
    // the handle is open for writing.
    EXPECT_TRUE(c.result != platform::NewFileResult::kCreated || platform::WriteFile(file, "n", 1));
    platform::CloseFile(file);
  }
  EXPECT_EQ(dir.Read("free"), "n");
  EXPECT_EQ(dir.Read("file"), "kept too");
}

TEST(TemporaryFileTest, TemporaryNamesAreFreshBesideTheFinalName) {
  test_support::TempFolder dir;
  const std::string final_path = dir.Path("x.ogg");
  std::set<std::string> names;
  // The files are closed but not removed, so names made earlier stay taken and a repeated one
  // would have to be replaced by CreateTemporaryFile's retry.
  for (int i = 0; i < 50; ++i) {
    std::string name;
    platform::FileHandle file = platform::CreateTemporaryFile(final_path.c_str(), ".tmp", &name);
    ASSERT_NE(file, platform::kInvalidFile);
    platform::CloseFile(file);
    // "x.ogg." + eight letters or digits + ".tmp", in the same folder.
    ASSERT_EQ(name.size(), final_path.size() + 1 + 8 + 4) << name;
    EXPECT_EQ(name.compare(0, final_path.size() + 1, final_path + "."), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    for (char c : name.substr(final_path.size() + 1, 8)) {
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << name;
    }
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 50u);  // each call made a file of its own

  // Starts non-empty to show that a failure clears it. The missing folder gives kFailed, which
  // ends the attempts at once; only kNameTaken leads to another name.
  std::string name = "left alone";
  EXPECT_EQ(platform::CreateTemporaryFile(dir.Path("missing/x.ogg").c_str(), ".tmp", &name),
            platform::kInvalidFile);
  EXPECT_EQ(name, "");
}

TEST(TemporaryFileTest, AProjectLockIsHeldByOneHolderAtATime) {
  test_support::TempFolder dir;
  const std::string path = dir.Path("sonBinder.lock");
  platform::ProjectLock first;
  platform::ProjectLock second;
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  // Asking again on the lock already held answers kLocked, while another ProjectLock on the same
  // path, even in this process, gets kBusy.
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kBusy);
  EXPECT_FALSE(second.IsHeld());
  first.Unlock();
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  second.Unlock();
  EXPECT_TRUE(test_support::PathExists(path));  // the file stays for the next run
  EXPECT_EQ(first.TryLock(dir.Path("missing/sonBinder.lock").c_str()),
            platform::ProjectLock::Result::kFailed);
}

}  // namespace

namespace {

// Every name CreateTemporaryFile makes is recognised, with its final name;
// near misses are not.
TEST(TemporaryFileTest, ATemporaryNameGivesBackItsFinalName) {
  test_support::TempFolder dir;
  // The letters differ from call to call, so several names are tried.
  for (int i = 0; i < 20; ++i) {
    std::string made;
    platform::FileHandle file =
        platform::CreateTemporaryFile(dir.Path("x.ogg").c_str(), ".tmp", &made);
    ASSERT_NE(file, platform::kInvalidFile);
    platform::CloseFile(file);
    std::string final_name;
    ASSERT_TRUE(platform::FinalNameOfTemporary(made, ".tmp", &final_name)) << made;
    // The folder comes back too: only the last 13 characters, the dot, eight letters or digits and
    // ".tmp", are cut off.
    EXPECT_EQ(final_name, dir.Path("x.ogg"));
  }
  // With ".tmp" the tail is 1 + 8 + 4 = 13 characters, and the name must be longer.
  // "a.k3v9q0aa.tmp" has 14, so its dot is looked for at index 1; ".k3v9q0aa.tmp" has 13 and is
  // refused, as its final name would be empty. One letter too many, as in "a.k3v9q0aaa.tmp", puts
  // 'k' at index 2 where the dot should be.
  struct Case {
    const char* name;
    const char* final_name;  // nullptr: not a temporary's name
  } cases[] = {
      {"a.k3v9q0aa.tmp", "a"},
      {"a.b.00000000.tmp", "a.b"},
      {".k3v9q0aa.tmp", nullptr},
      {"a.k3v9q0a.tmp", nullptr},
      {"a.k3v9q0aaa.tmp", nullptr},
      {"a.K3V9Q0AA.tmp", nullptr},
      {"a.k3v9-0aa.tmp", nullptr},
      {"a_k3v9q0aa.tmp", nullptr},
      {"a.k3v9q0aa.tmpx", nullptr},
      {"a.k3v9q0aa.old", nullptr},
      {"tmp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string final_name;
    EXPECT_EQ(platform::FinalNameOfTemporary(c.name, ".tmp", &final_name), c.final_name != nullptr);
    // A refused name leaves final_name unwritten, so there is nothing to compare.
    if (c.final_name != nullptr) {
      EXPECT_EQ(final_name, c.final_name);
    }
  }
  std::string with_nul("a.k3v9\0aa.tmp", 13);
  std::string final_name;
  EXPECT_FALSE(platform::FinalNameOfTemporary(with_nul, ".tmp", &final_name));
}

}  // namespace
