// What a symbolic link is at a name the program replaces, on Windows: a
// reparse point tagged as a symbolic link, never a junction.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/symbolic_link.h"
#include "testing/test_support.h"

namespace {

TEST(SymbolicLinkWin32Test, PlainFilesAndFoldersAreNoLinks) {
  test_support::TempFolder dir;
  dir.Write("file", "x");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("folder")));
  for (const char* name : {"file", "folder", "missing", "fil?", "*"}) {
    EXPECT_FALSE(platform::IsSymbolicLink(dir.Path(name).c_str())) << name;
  }
  EXPECT_FALSE(platform::IsSymbolicLink(nullptr));
}

TEST(SymbolicLinkWin32Test, AFileSymbolicLinkIsOne) {
  test_support::TempFolder dir;
  dir.Write("file", "x");
  const std::string link = dir.Path("link");
  // Without the right to make links (no developer mode, not elevated) or
  // where the system makes none, there is nothing to look at. Wine 8
  // answers that it made one and makes nothing.
  if (!::CreateSymbolicLinkA(link.c_str(), dir.Path("file").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic links here (error " << ::GetLastError() << ")";
  }
  if (::GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "a symbolic link said to be made is not there";
  }
  EXPECT_TRUE(platform::IsSymbolicLink(link.c_str()));
  EXPECT_FALSE(platform::IsSymbolicLink(dir.Path("file").c_str()));
}

}  // namespace
