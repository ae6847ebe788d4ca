#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/project_lock.h"
#include "platform/temporary_file.h"

namespace {

class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sb_tmp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Read(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "(missing)";
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }
  void Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  std::string dir_;
};

TEST_F(TemporaryFileTest, ANewFileIsMadeOnlyWhereNothingIsNamed) {
  const std::string outside = dir_ + "outside";
  Write(outside, "kept");
  Write(dir_ + "file", "kept too");
  ASSERT_EQ(mkdir((dir_ + "folder").c_str(), 0777), 0);
  ASSERT_EQ(symlink(outside.c_str(), (dir_ + "link").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "nowhere").c_str(), (dir_ + "dangling").c_str()), 0);
  struct Case {
    const char* name;
    platform::NewFileResult result;
  } cases[] = {
      {"free", platform::NewFileResult::kCreated},
      {"file", platform::NewFileResult::kNameTaken},
      {"folder", platform::NewFileResult::kNameTaken},
      {"link", platform::NewFileResult::kNameTaken},
      {"dangling", platform::NewFileResult::kNameTaken},
      {"missing/free", platform::NewFileResult::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FileHandle file = platform::kInvalidFile;
    EXPECT_EQ(platform::CreateNewFile((dir_ + c.name).c_str(), &file), c.result);
    EXPECT_EQ(file != platform::kInvalidFile, c.result == platform::NewFileResult::kCreated);
    EXPECT_TRUE(c.result != platform::NewFileResult::kCreated || platform::WriteFile(file, "n", 1));
    platform::CloseFile(file);
  }
  EXPECT_EQ(Read(dir_ + "free"), "n");
  EXPECT_EQ(Read(dir_ + "file"), "kept too");
  EXPECT_EQ(Read(outside), "kept");
  EXPECT_EQ(Read(dir_ + "nowhere"), "(missing)");  // a dangling link is not followed either
}

TEST_F(TemporaryFileTest, TemporaryNamesAreFreshBesideTheFinalName) {
  const std::string final_path = dir_ + "x.ogg";
  std::set<std::string> names;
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

  std::string name = "left alone";
  EXPECT_EQ(platform::CreateTemporaryFile((dir_ + "missing/x.ogg").c_str(), ".tmp", &name),
            platform::kInvalidFile);
  EXPECT_EQ(name, "");
}

TEST_F(TemporaryFileTest, AProjectLockIsHeldByOneHolderAtATime) {
  const std::string path = dir_ + "sonBinder.lock";
  platform::ProjectLock first;
  platform::ProjectLock second;
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  EXPECT_EQ(first.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kBusy);
  EXPECT_FALSE(second.IsHeld());
  first.Unlock();
  EXPECT_EQ(second.TryLock(path.c_str()), platform::ProjectLock::Result::kLocked);
  second.Unlock();
  EXPECT_EQ(first.TryLock((dir_ + "missing/sonBinder.lock").c_str()),
            platform::ProjectLock::Result::kFailed);

  // A link at the lock's name is not followed.
  const std::string outside = dir_ + "outside";
  ASSERT_EQ(symlink(outside.c_str(), (dir_ + "planted.lock").c_str()), 0);
  EXPECT_EQ(first.TryLock((dir_ + "planted.lock").c_str()), platform::ProjectLock::Result::kFailed);
  EXPECT_EQ(Read(outside), "(missing)");
}

}  // namespace
