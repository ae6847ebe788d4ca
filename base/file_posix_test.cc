// What needs POSIX: /dev/full, a file on which every write fails.
#include <gtest/gtest.h>

#include "base/memory_file.h"
#include "testing/test_support.h"

namespace {

using test_support::Notice;

TEST(CMemoryFileTest, FailedWriteIsReported) {
  CMemoryFile f;
  ASSERT_TRUE(f.Alloc(16));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.Save("/dev/full"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("CMemoryFile::Save(/dev/full) ファイルのセーブに失敗しました"));
}

}  // namespace
