// What only a POSIX file system can hold: FIFOs, and names with a backslash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

TEST(FileSystemPosixTest, FifoIsNoFileToOpenAndDoesNotHang) {
  test_support::TempFolder dir;
  ASSERT_EQ(mkfifo(dir.Path("Dir.hed").c_str(), 0666), 0);
  EXPECT_EQ(platform::OpenFileForRead(dir.Path("Dir.hed").c_str()), platform::kInvalidFile);
}

TEST(FileSystemPosixTest, NameWithABackslashIsReportedNotListed) {
  // The program reads a backslash as a separator: "x\05.wav" would name
  // the file 05.wav in a folder x.
  test_support::TempFolder dir;
  dir.Write("x\\05.wav", "x");
  dir.Write("ok.wav", "x");
  platform::FolderListing listing = platform::ListFolder(dir.Path("*.wav").c_str());
  EXPECT_EQ(listing.names, std::vector<std::string>{"ok.wav"});
  EXPECT_EQ(listing.unconvertible, std::vector<std::string>{"x\\05.wav"});
}

}  // namespace
