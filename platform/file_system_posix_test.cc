// What only a POSIX file system can hold: FIFOs, names with a backslash,
// symbolic links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/folder_place.h"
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

// A listing leaves out folders and links to folders only: what no open
// takes is listed, for the caller to meet and report, and a plain name is
// looked up the same way.
TEST(FileSystemPosixTest, ListingKeepsEveryEntryButFolders) {
  test_support::TempFolder dir;
  dir.Write("plain.wav", "x");
  ASSERT_EQ(mkdir(dir.Path("folder.wav").c_str(), 0777), 0);
  ASSERT_EQ(symlink("folder.wav", dir.Path("tofolder.wav").c_str()), 0);
  ASSERT_EQ(symlink("none.wav", dir.Path("dangling.wav").c_str()), 0);
  ASSERT_EQ(symlink("loop.wav", dir.Path("loop.wav").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.Path("fifo.wav").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/null", dir.Path("device.wav").c_str()), 0);
  platform::FolderListing listing = platform::ListFolder(dir.Path("*.wav").c_str());
  EXPECT_EQ(listing.names, (std::vector<std::string>{"dangling.wav", "device.wav", "fifo.wav",
                                                     "loop.wav", "plain.wav"}));
  for (const char* name : {"dangling.wav", "fifo.wav", "loop.wav", "device.wav"}) {
    EXPECT_EQ(platform::ListFolder(dir.Path(name).c_str()).names, std::vector<std::string>{name});
    EXPECT_EQ(platform::OpenFileForRead(dir.Path(name).c_str()), platform::kInvalidFile) << name;
  }
  EXPECT_TRUE(platform::ListFolder(dir.Path("tofolder.wav").c_str()).names.empty());
}

// The facts of a name are those of the file opened by that name, and a
// name the open would refuse has none.
TEST(FileSystemPosixTest, FactsOfANameAreThoseOfTheOpenFileAndOnlyOfAFileToOpen) {
  test_support::TempFolder dir;
  dir.Write("t.bin", "twelve bytes");
  struct timespec times[2] = {{0, 0}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.Path("t.bin").c_str(), times, 0), 0);
  const uint64_t kTime = 116444736000000000ULL + 1700000000ULL * 10000000ULL + 1234567ULL;
  platform::FileFacts facts;
  ASSERT_TRUE(platform::GetReadableFileFacts(dir.Path("t.bin").c_str(), &facts));
  EXPECT_EQ(facts.size, 12u);
  EXPECT_EQ(facts.write_time, kTime);
  platform::FileFacts at_open;
  platform::FileHandle f = platform::OpenFileForRead(dir.Path("t.bin").c_str(), &at_open);
  ASSERT_NE(f, platform::kInvalidFile);
  platform::CloseFile(f);
  EXPECT_EQ(at_open.size, 12u);
  EXPECT_EQ(at_open.write_time, kTime);

  ASSERT_EQ(mkdir(dir.Path("folder").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink("t.bin", dir.Path("link").c_str()), 0);
  ASSERT_EQ(symlink("none", dir.Path("dangling").c_str()), 0);
  const struct {
    const char* name;
    bool opens;
  } cases[] = {
      {"link", true}, {"none", false}, {"folder", false}, {"fifo", false}, {"dangling", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.name);
    f = platform::OpenFileForRead(path.c_str());
    EXPECT_EQ(f != platform::kInvalidFile, c.opens);
    platform::CloseFile(f);
    EXPECT_EQ(platform::GetReadableFileFacts(path.c_str(), &facts), c.opens);
  }
  // A file this process may not read (root reads every file).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.Path("t.bin").c_str(), 0200), 0);
    EXPECT_EQ(platform::OpenFileForRead(dir.Path("t.bin").c_str()), platform::kInvalidFile);
    EXPECT_FALSE(platform::GetReadableFileFacts(dir.Path("t.bin").c_str(), &facts));
  }
}

}  // namespace

namespace {

// A folder that is a symbolic link lies where it leads: one to a folder of
// another project is outside, one that leads back into the root inside.
TEST(FolderPlacePosixTest, ALinkedFolderLiesWhereItLeads) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project/real")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("other")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("other/shared")));
  ASSERT_EQ(::symlink(dir.Path("other/shared").c_str(), dir.Path("project/out").c_str()), 0);
  ASSERT_EQ(::symlink("real", dir.Path("project/back").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("project").c_str(), dir.Path("other/to_project").c_str()), 0);
  test_support::ScopedCurrentFolder here(dir.Path("project"));
  EXPECT_EQ(platform::PlaceOfFolder("out/", "."), platform::FolderPlace::kOutside);
  EXPECT_EQ(platform::PlaceOfFolder("out/../", "."), platform::FolderPlace::kOutside);
  EXPECT_EQ(platform::PlaceOfFolder("back/", "."), platform::FolderPlace::kInside);
  EXPECT_EQ(platform::PlaceOfFolder("../other/to_project/real", "."),
            platform::FolderPlace::kInside);
  EXPECT_EQ(platform::PlaceOfFolder("../other/shared", "out"), platform::FolderPlace::kInside);
}

// Looked up relative to its folder, a name gives what the path's own
// look-up gives: a plain file's size and time; nothing for a link (to a
// file, or dangling), a folder, a missing name. A CP932 name whose second
// byte is 0x5C is the name, not a separator.
TEST(FileSystemPosixTest, FolderLookupOfAnOwnPlainFileAgreesWithThePathsLookUp) {
  test_support::TempFolder dir;
  dir.Write("a.ogg", "12345");
  dir.Write("\xE8\xA1\xA8.ogg", "123");  // 表.ogg
  ASSERT_EQ(symlink("a.ogg", dir.Path("link.ogg").c_str()), 0);
  ASSERT_EQ(symlink("none.ogg", dir.Path("dangling.ogg").c_str()), 0);
  ASSERT_EQ(mkdir(dir.Path("dir.ogg").c_str(), 0777), 0);
  const struct {
    const char* name;  // CP932
    bool plain;
    uint64_t size;
  } cases[] = {
      {"a.ogg", true, 5},         {"\x95\x5C.ogg", true, 3}, {"link.ogg", false, 0},
      {"dangling.ogg", false, 0}, {"dir.ogg", false, 0},     {"none.ogg", false, 0},
  };
  const platform::FolderLookup lookup(dir.path());
  const platform::FolderLookup missing(dir.Path("none/"));
  for (const auto& c : cases) {
    platform::FileFacts by_path;
    const bool path_plain = platform::GetOwnPlainFileFacts((dir.path() + c.name).c_str(), &by_path);
    uint64_t size = 0;
    uint64_t write_time = 0;
    EXPECT_EQ(lookup.LookOwnPlain(c.name, &size, &write_time), c.plain) << c.name;
    EXPECT_EQ(path_plain, c.plain) << c.name;
    if (c.plain) {
      EXPECT_EQ(size, c.size) << c.name;
      EXPECT_EQ(size, by_path.size) << c.name;
      EXPECT_EQ(write_time, by_path.write_time) << c.name;
    }
    EXPECT_FALSE(missing.LookOwnPlain(c.name, &size, &write_time)) << c.name;
  }
}

}  // namespace
