/*
 * Checks loading, saving, ranged reads and folder listing against real files. Each test writes
 * what it needs into a temporary folder of its own. Captured standard error stands for what the
 * user is shown, so an empty capture proves that a failure stayed silent.
 */
#include <gtest/gtest.h>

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
  // Save returns without a message when the file cannot be created, so a missing folder is silent
  // too.
  EXPECT_FALSE(f.Save((dir.path() + "no/such/folder.bin").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A buffer that was never allocated has size 0: Save skips the write, but creating the file is
  // enough for success.
  CMemoryFile empty;
  ASSERT_TRUE(empty.Save((dir.path() + "zero.bin").c_str()));
  EXPECT_EQ(dir.Read("zero.bin"), "");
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
  // Bytes 8 to 11 are 09 0A 0B 0C, and the first is the lowest byte of the word.
  EXPECT_EQ(value, 0x0C0B0A09u);
  offset = 9;
  // 9 + 4 = 13 passes the end at 12, so the read fails and leaves the offset alone.
  EXPECT_FALSE(reader.ReadDword(&offset, &value));
  EXPECT_EQ(offset, 9u);
  char byte;
  EXPECT_FALSE(reader.ReadAt(12, &byte, 0));  // not even 0 bytes at the end
  EXPECT_TRUE(reader.ReadAt(11, &byte, 1));

  CMemory empty;
  offset = 4;
  testing::internal::CaptureStderr();
  // Reading 0 bytes at 4 succeeds because 4 lies before the end; the message comes from indexing
  // the empty block.
  EXPECT_TRUE(reader.ReadBlock(&offset, empty));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            Notice("CMemory::operator [](0) 範囲外アクセスです"));
  EXPECT_FALSE(CFileReader().Open((dir.path() + "missing").c_str()));
}

TEST(CFileListTest, ListsFilesNotFoldersInFixedOrder) {
  TempFolder dir;
  dir.Write("b.wav", "x");
  dir.Write("A.WAV", "x");
  dir.Write("c.txt", "x");
  // The name matches the pattern, so only being a folder keeps it out of the list.
  ASSERT_TRUE(test_support::CreateFolder(dir.path() + "x.wav"));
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
  // The name starts with the UTF-8 bytes of U+00E9, a letter that CP932 lacks.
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
