#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/file_list.h"
#include "base/file_reader.h"
#include "base/memory_file.h"
#include "testing/test_support.h"

namespace {

using test_support::Notice;
using test_support::TempFolder;

TEST(CMemoryFileTest, LoadAndSave) {
  TempFolder dir;
  dir.Write("a.bin", "hello");
  CMemoryFile f;
  ASSERT_TRUE(f.Load((dir.path() + "a.bin").c_str()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetData()), 5), "hello");
  ASSERT_TRUE(f.Save((dir.path() + "b.bin").c_str()));
  EXPECT_EQ(dir.Read("b.bin"), "hello");

  // An empty or missing file cannot be loaded, and nothing is shown.
  dir.Write("empty.bin", "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.Load((dir.path() + "empty.bin").c_str()));
  EXPECT_FALSE(f.Load((dir.path() + "missing.bin").c_str()));
  EXPECT_FALSE(f.Save((dir.path() + "no/such/folder.bin").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  CMemoryFile empty;
  ASSERT_TRUE(empty.Save((dir.path() + "zero.bin").c_str()));
  EXPECT_EQ(dir.Read("zero.bin"), "");
}

TEST(CMemoryFileTest, FailedWriteIsReported) {
  CMemoryFile f;
  ASSERT_TRUE(f.Alloc(16));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.Save("/dev/full"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("CMemoryFile::Save(/dev/full) ファイルのセーブに失敗しました"));
}

TEST(CFileReaderTest, ReadsMustLieInsideTheFile) {
  TempFolder dir;
  dir.Write("r.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12));
  CFileReader reader;
  ASSERT_TRUE(reader.Open((dir.path() + "r.bin").c_str()));
  uint32_t offset = 8;
  uint32_t value = 0;
  ASSERT_TRUE(reader.ReadDword(&offset, &value));
  EXPECT_EQ(offset, 12u);
  EXPECT_EQ(value, 0x0C0B0A09u);
  offset = 9;
  EXPECT_FALSE(reader.ReadDword(&offset, &value));
  EXPECT_EQ(offset, 9u);
  char byte;
  EXPECT_FALSE(reader.ReadAt(12, &byte, 0));  // not even 0 bytes at the end
  EXPECT_TRUE(reader.ReadAt(11, &byte, 1));

  CMemory empty;
  offset = 4;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(reader.ReadBlock(&offset, empty));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("CMemory::operator [](0) 範囲外アクセスです"));
  EXPECT_FALSE(CFileReader().Open((dir.path() + "missing").c_str()));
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

TEST(CFileListTest, ListsFilesNotFoldersInFixedOrder) {
  TempFolder dir;
  dir.Write("b.wav", "x");
  dir.Write("A.WAV", "x");
  dir.Write("c.txt", "x");
  ASSERT_EQ(mkdir((dir.path() + "x.wav").c_str(), 0777), 0);
  CFileList list;
  list.List(dir.path().c_str(), "*.wav");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetName(0).GetText(), "A.WAV");
  EXPECT_STREQ(list.GetName(1).GetText(), "b.wav");
  EXPECT_STREQ(list.GetName(-1).GetText(), "");
  EXPECT_STREQ(list.GetName(2).GetText(), "");
  EXPECT_TRUE(list.IsComplete());
}

TEST(CFileListTest, UnconvertibleNameIsShownAndMarksListIncomplete) {
  TempFolder dir;
  dir.Write("\xC3\xA9.wav", "x");
  CFileList list;
  testing::internal::CaptureStderr();
  list.List(dir.path().c_str(), "*.wav");
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(list.IsComplete());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_NE(shown.find("\\xC3\\xA9.wav"), std::string::npos) << shown;
}

}  // namespace
