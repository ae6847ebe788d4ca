// What needs POSIX: /dev/full, a file on which every write fails, and a
// file read on through its open handle after its name is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/file_reader.h"
#include "base/memory.h"
#include "base/memory_file.h"
#include "testing/test_support.h"

namespace {

using test_support::Notice;
using test_support::TempFolder;

TEST(CMemoryFileTest, FailedWriteIsReported) {
  CMemoryFile f;
  ASSERT_TRUE(f.Alloc(16));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.Save("/dev/full"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("CMemoryFile::Save(/dev/full) ファイルのセーブに失敗しました"));
}

// One open serves every read: the file is read through the same handle even
// after its name is gone, inside and beyond the part kept in memory, and
// whole.
TEST(CFileReaderTest, OneOpenServesEveryReadAndTheWholeFile) {
  TempFolder dir;
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  dir.Write("big.bin", bytes);
  CFileReader reader;
  ASSERT_TRUE(reader.Open((dir.path() + "big.bin").c_str()));
  ASSERT_EQ(::unlink((dir.path() + "big.bin").c_str()), 0);
  EXPECT_EQ(reader.GetSize(), bytes.size());
  for (uint32_t at : {0u, 4092u, 4094u, 4096u, 9996u}) {
    SCOPED_TRACE(at);
    uint32_t offset = at;
    uint32_t value = 0;
    ASSERT_TRUE(reader.ReadDword(&offset, &value));
    uint32_t expected = 0;
    for (int k = 3; k >= 0; --k) {
      expected = expected << 8 | static_cast<unsigned char>(bytes[at + static_cast<uint32_t>(k)]);
    }
    EXPECT_EQ(value, expected);
  }
  uint32_t offset = 9997;
  uint32_t value = 0;
  EXPECT_FALSE(reader.ReadDword(&offset, &value));  // one byte short of the end
  CMemory whole;
  ASSERT_EQ(reader.ReadWhole(&whole), CFileReader::WholeResult::kRead);
  ASSERT_EQ(whole.GetSize(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.GetData()), bytes.size()), bytes);

  dir.Write("small.bin", "RIFF");
  CFileReader small;
  ASSERT_TRUE(small.Open((dir.path() + "small.bin").c_str()));
  ASSERT_EQ(small.ReadWhole(&whole), CFileReader::WholeResult::kRead);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.GetData()), 4), "RIFF");
  dir.Write("empty.bin", "");
  CFileReader empty;
  ASSERT_TRUE(empty.Open((dir.path() + "empty.bin").c_str()));
  EXPECT_EQ(empty.ReadWhole(&whole), CFileReader::WholeResult::kEmpty);
  EXPECT_EQ(CFileReader().ReadWhole(&whole), CFileReader::WholeResult::kFailed);  // never opened
}

}  // namespace
