#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/wildcard.h"
#include "testing/test_system.h"

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::MakeTemporaryFolder();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { test_support::RemoveTree(dir_); }

  void Touch(const std::string& utf8_name, const std::string& body = "x") {
    FILE* f = test_support::OpenSystemFile(dir_ + utf8_name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }

  std::string dir_;
};

TEST_F(FileSystemTest, ListsMatchingFilesInFixedOrderSkippingFolders) {
  Touch("b.WAV");
  Touch("a.wav");
  Touch("C.wav");
  Touch("note.txt");
  ASSERT_TRUE(test_support::CreateFolder(dir_ + "x.wav"));
  platform::FolderListing listing = platform::ListFolder((dir_ + "*.wav").c_str());
  ASSERT_EQ(listing.names.size(), 3u);
  EXPECT_EQ(listing.names[0], "a.wav");
  EXPECT_EQ(listing.names[1], "b.WAV");
  EXPECT_EQ(listing.names[2], "C.wav");
  EXPECT_TRUE(listing.unconvertible.empty());
}

TEST_F(FileSystemTest, JapaneseNamesRoundTripAndBackslashAfterLeadByteIsNoSeparator) {
  // 表 is 0x95 0x5C in CP932: its second byte must not split the path.
  // The system side takes UTF-8 (the literals of this file are CP932).
  ASSERT_TRUE(test_support::CreateFolder(dir_ + "\xE8\xA1\xA8"));
  Touch(
      "\xE8\xA1\xA8/\xE9\x9F\xB3"
      "01.wav");
  std::string folder_cp932 = dir_ + "\x95\x5C\\";
  platform::FolderListing listing = platform::ListFolder((folder_cp932 + "*.wav").c_str());
  ASSERT_EQ(listing.names.size(), 1u);
  EXPECT_EQ(listing.names[0],
            "\x89\xB9"
            "01.wav");  // 音 in CP932
  platform::FileHandle f = platform::OpenFileForRead((folder_cp932 + listing.names[0]).c_str());
  ASSERT_NE(f, platform::kInvalidFile);
  platform::CloseFile(f);
}

TEST_F(FileSystemTest, NameWithoutCp932FormIsReportedNotDropped) {
  Touch("\xC3\xA9t\xC3\xA9.wav");  // été: é has no CP932 form
  platform::FolderListing listing = platform::ListFolder((dir_ + "*.wav").c_str());
  EXPECT_TRUE(listing.names.empty());
  ASSERT_EQ(listing.unconvertible.size(), 1u);
  EXPECT_EQ(listing.unconvertible[0], "\xC3\xA9t\xC3\xA9.wav");
}

TEST_F(FileSystemTest, PlainNameFindsTheFileInAnyLetterCaseButNotAFolder) {
  Touch("se001.ogg");
  Touch("Se002.OGG");
  ASSERT_TRUE(test_support::CreateFolder(dir_ + "x.ogg"));
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"se001.ogg", {"se001.ogg"}},
      {"SE001.OGG", {"se001.ogg"}},
      {"se002.ogg", {"Se002.OGG"}},
      {"x.ogg", {}},
      {"none.ogg", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ListFolder((dir_ + c.pattern).c_str()).names, c.names) << c.pattern;
  }
}

TEST_F(FileSystemTest, NameThatWouldNameAnotherFileIsReportedNotListed) {
  // The yen sign converts to the byte 0x5C, a separator to the program; the
  // wave dash comes back as another character. Each would name a different
  // file than the one listed.
  const char* names[] = {
      "x\xC2\xA5"
      "05.wav",
      "a\xE3\x80\x9C"
      "7.wav"};
  for (const char* name : names) Touch(name);
  Touch("ok.wav");
  platform::FolderListing listing = platform::ListFolder((dir_ + "*.wav").c_str());
  EXPECT_EQ(listing.names, std::vector<std::string>{"ok.wav"});
  EXPECT_EQ(listing.unconvertible, (std::vector<std::string>{"a\xE3\x80\x9C"
                                                             "7.wav",
                                                             "x\xC2\xA5"
                                                             "05.wav"}));
}

// A listing in the order found holds the same names as the sorted one.
TEST_F(FileSystemTest, ListingAsFoundHoldsTheSortedListingsNames) {
  for (const char* name : {"se10.wav", "b.WAV", "a.wav", "C.wav", "se2.wav", "note.txt"}) {
    Touch(name);
  }
  ASSERT_TRUE(test_support::CreateFolder(dir_ + "x.wav"));
  const std::string search = dir_ + "*.wav";
  const platform::FolderListing sorted = platform::ListFolder(search.c_str());
  platform::FolderListing found =
      platform::ListFolder(search.c_str(), platform::ListingOrder::kAsFound);
  EXPECT_EQ(sorted.names,
            (std::vector<std::string>{"a.wav", "b.WAV", "C.wav", "se10.wav", "se2.wav"}));
  std::sort(found.names.begin(), found.names.end(), platform::ListingOrderLess);
  EXPECT_EQ(found.names, sorted.names);
}

TEST_F(FileSystemTest, MissingFolderListsNothing) {
  EXPECT_TRUE(platform::ListFolder((dir_ + "none/*.wav").c_str()).names.empty());
}

TEST_F(FileSystemTest, WriteTimeIsWindowsFileTimeWithNanoseconds) {
  Touch("t.bin");
  ASSERT_TRUE(test_support::SetModificationTime(dir_ + "t.bin", 1700000000, 123456789));
  platform::FileHandle f = platform::OpenFileForRead((dir_ + "t.bin").c_str());
  ASSERT_NE(f, platform::kInvalidFile);
  uint64_t ft = 0;
  ASSERT_TRUE(platform::GetFileWriteTime(f, &ft));
  platform::CloseFile(f);
  EXPECT_EQ(ft, 116444736000000000ULL + 1700000000ULL * 10000000ULL + 1234567ULL);
}

// The clock as a file time: within the seconds the C library reads around
// it (a second of slack either side for a clock that ticks coarsely), and
// near the time the file system gives a file written just before.
TEST_F(FileSystemTest, NowAsFileTimeIsTheClockInFileTimeTicks) {
  constexpr uint64_t kEpoch = 116444736000000000ULL;
  constexpr uint64_t kSecond = 10000000ULL;
  Touch("now.bin");
  const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
  const uint64_t now = platform::NowAsFileTime();
  const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
  EXPECT_GE(now, kEpoch + (before - 1) * kSecond);
  EXPECT_LT(now, kEpoch + (after + 2) * kSecond);
  platform::FileHandle f = platform::OpenFileForRead((dir_ + "now.bin").c_str());
  ASSERT_NE(f, platform::kInvalidFile);
  uint64_t written = 0;
  ASSERT_TRUE(platform::GetFileWriteTime(f, &written));
  platform::CloseFile(f);
  EXPECT_LT(written > now ? written - now : now - written, 2 * kSecond) << written << " " << now;
}

TEST_F(FileSystemTest, SetWriteTimeGivesTheSameFileTimeBackAlsoBefore1970) {
  // 2020-01-01 00:00:00.5 and 1969-12-31 23:59:59.9999999, through the
  // handle and through the path.
  for (bool by_path : {false, true}) {
    for (uint64_t want : {132223104005000000ULL, 116444735999999999ULL}) {
      SCOPED_TRACE(by_path ? "by path" : "by handle");
      platform::FileHandle w = platform::CreateFileForWrite((dir_ + "t.bin").c_str());
      ASSERT_NE(w, platform::kInvalidFile);
      if (!by_path) {
        ASSERT_TRUE(platform::SetFileWriteTime(w, want)) << want;
      }
      platform::CloseFile(w);
      if (by_path) {
        ASSERT_TRUE(platform::SetPathWriteTime((dir_ + "t.bin").c_str(), want)) << want;
      }
      platform::FileHandle r = platform::OpenFileForRead((dir_ + "t.bin").c_str());
      uint64_t got = 1;
      ASSERT_TRUE(platform::GetFileWriteTime(r, &got));
      platform::CloseFile(r);
      EXPECT_EQ(got, want);
    }
  }
  EXPECT_FALSE(platform::SetPathWriteTime((dir_ + "missing.bin").c_str(), 132223104005000000ULL));
}

TEST_F(FileSystemTest, ReadWriteSeekAndFolderIsNotAFileToOpen) {
  platform::FileHandle w = platform::CreateFileForWrite((dir_ + "d.bin").c_str());
  ASSERT_NE(w, platform::kInvalidFile);
  EXPECT_TRUE(platform::WriteFile(w, "abcdef", 6));
  platform::CloseFile(w);
  platform::FileHandle r = platform::OpenFileForRead((dir_ + "d.bin").c_str());
  uint64_t size = 0;
  ASSERT_TRUE(platform::GetFileSize(r, &size));
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(platform::SeekFile(r, 2));
  char buf[8] = {};
  uint32_t done = 0;
  ASSERT_TRUE(platform::ReadFile(r, buf, 8, &done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  platform::CloseFile(r);
  EXPECT_EQ(platform::OpenFileForRead(dir_.c_str()), platform::kInvalidFile);
  EXPECT_TRUE(platform::IsFolder(dir_.c_str()));
}

// Files synced together: every one of them and the folder, whether there
// are few (one by one) or many (on Linux one sync of the file system); a
// file no longer there has nothing left to keep and is skipped.
TEST_F(FileSystemTest, FilesSyncedTogetherSkipOnesThatAreGone) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{12}}) {
    SCOPED_TRACE(count);
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = "s" + std::to_string(i) + ".ogg";
      Touch(name, "synced");
      paths.push_back(dir_ + name);
    }
    paths.push_back(dir_ + "gone.ogg");
    EXPECT_TRUE(platform::SyncFilesTogether(paths, dir_.c_str()));
  }
}

}  // namespace
