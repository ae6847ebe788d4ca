// New files and the project lock at a device name on Windows: a device is
// never taken for a free name or a lock file.
#include <gtest/gtest.h>

#include "platform/project_lock.h"
#include "platform/temporary_file.h"

namespace {

TEST(TemporaryFileWin32Test, ADeviceNameIsNeverANewFileOrALock) {
  platform::FileHandle file = platform::kInvalidFile;
  EXPECT_EQ(platform::CreateNewFile("NUL", &file), platform::NewFileResult::kNameTaken);
  EXPECT_EQ(file, platform::kInvalidFile);
  platform::CloseFile(file);
  platform::ProjectLock lock;
  EXPECT_EQ(lock.TryLock("NUL"), platform::ProjectLock::Result::kFailed);
}

}  // namespace
