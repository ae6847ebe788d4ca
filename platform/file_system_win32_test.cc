// What only Windows has: device names, names stored in another letter case,
// short 8.3 names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

TEST(FileSystemWin32Test, DeviceNamesAreNoFilesToOpenOrCreate) {
  for (const char* name : {"NUL", "CON", "COM1", "nul.wav"}) {
    platform::FileHandle read = platform::OpenFileForRead(name);
    EXPECT_EQ(read, platform::kInvalidFile) << name;
    platform::CloseFile(read);
    platform::FileHandle write = platform::CreateFileForWrite(name);
    EXPECT_EQ(write, platform::kInvalidFile) << name;
    platform::CloseFile(write);
  }
}

TEST(FileSystemWin32Test, PlainNameIsListedAsStoredNotAsAsked) {
  // The file system finds "SE001.OGG" for "se001.ogg"; the listing must
  // give the stored name, as the POSIX scan does.
  test_support::TempFolder dir;
  dir.Write("SE001.OGG", "x");
  platform::FolderListing listing = platform::ListFolder(dir.Path("se001.ogg").c_str());
  EXPECT_EQ(listing.names, std::vector<std::string>{"SE001.OGG"});
}

TEST(FileSystemWin32Test, PatternMatchesLongNamesOnly) {
  // The system's own matching would also try the short 8.3 names, where
  // "*.wav" matches "a.wave".
  test_support::TempFolder dir;
  dir.Write("a.wave", "x");
  dir.Write("b.wav", "x");
  dir.Write("longer name 1.wav", "x");
  platform::FolderListing listing = platform::ListFolder(dir.Path("*.wav").c_str());
  EXPECT_EQ(listing.names, (std::vector<std::string>{"b.wav", "longer name 1.wav"}));
}

TEST(FileSystemWin32Test, RenameReplacesAnExistingFile) {
  test_support::TempFolder dir;
  dir.Write("new.tmp", "new");
  dir.Write("old.dat", "old");
  ASSERT_TRUE(platform::RenameFile(dir.Path("new.tmp").c_str(), dir.Path("old.dat").c_str()));
  EXPECT_EQ(dir.Read("old.dat"), "new");
  EXPECT_FALSE(test_support::PathExists(dir.Path("new.tmp")));
}

TEST(FileSystemWin32Test, OpenFileIsNotSharedForWriting) {
  test_support::TempFolder dir;
  dir.Write("a.bin", "abc");
  platform::FileHandle read = platform::OpenFileForRead(dir.Path("a.bin").c_str());
  ASSERT_NE(read, platform::kInvalidFile);
  platform::FileHandle write = platform::CreateFileForWrite(dir.Path("a.bin").c_str());
  EXPECT_EQ(write, platform::kInvalidFile);
  platform::CloseFile(write);
  platform::CloseFile(read);
  EXPECT_EQ(dir.Read("a.bin"), "abc");
}

}  // namespace
