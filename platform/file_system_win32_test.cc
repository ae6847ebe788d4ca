// What only Windows has: device names, names stored in another letter case,
// short 8.3 names.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder_place.h"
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

namespace {

// Makes `link` (a new folder) a junction to the folder `target` (an
// absolute path); false where the file system or the system refuses.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A mount point's reparse data: the target as an NT path ("\??\C:\x"),
  // then the name to print, each with its terminating zero.
  const std::wstring nt = L"\\??\\" + target;
  std::vector<unsigned char> buffer(8 + 8 + (nt.size() + 1 + target.size() + 1) * 2);
  auto put16 = [&](size_t at, size_t value) {
    buffer[at] = static_cast<unsigned char>(value & 0xFF);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  put16(4, buffer.size() - 8);     // data length
  put16(8, 0);                     // substitute name offset
  put16(10, nt.size() * 2);        // substitute name length
  put16(12, (nt.size() + 1) * 2);  // print name offset
  put16(14, target.size() * 2);    // print name length
  std::memcpy(buffer.data() + 16, nt.c_str(), (nt.size() + 1) * 2);
  std::memcpy(buffer.data() + 16 + (nt.size() + 1) * 2, target.c_str(), (target.size() + 1) * 2);
  DWORD returned = 0;
  const bool made =
      ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(handle);
  return made;
}

std::wstring WidePathOf(const std::string& utf8) {
  std::wstring wide;
  for (size_t i = 0; i < utf8.size(); ++i) wide += utf8[i] == '/' ? L'\\' : wchar_t(utf8[i]);
  return wide;
}

// A row folder that is a junction to another project's folder lies there;
// the shared folder reached directly lies outside too, and inside the
// project it belongs to.
TEST(FolderPlaceWin32Test, AJunctionLiesWhereItLeads) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("other")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("other/shared")));
  std::wstring target = WidePathOf(dir.Path("other/shared"));
  wchar_t full[MAX_PATH];
  ASSERT_NE(::GetFullPathNameW(target.c_str(), MAX_PATH, full, nullptr), 0u);
  if (!MakeJunction(WidePathOf(dir.Path("project/link")), full)) {
    GTEST_SKIP() << "no junctions here (error " << ::GetLastError() << ")";
  }
  test_support::ScopedCurrentFolder here(dir.Path("project"));
  EXPECT_TRUE(platform::IsFolder("link"));
  EXPECT_EQ(platform::PlaceOfFolder("link\\", "."), platform::FolderPlace::kOutside);
  EXPECT_EQ(platform::PlaceOfFolder("..\\other\\shared\\", "."), platform::FolderPlace::kOutside);
  EXPECT_EQ(platform::PlaceOfFolder("link\\", "..\\other"), platform::FolderPlace::kInside);
}

}  // namespace
