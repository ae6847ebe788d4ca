// What a symbolic link is at a name the program replaces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/symbolic_link.h"
#include "testing/test_support.h"

namespace {

TEST(SymbolicLinkPosixTest, ALinkOfAnyKindIsOneAndNothingElseIs) {
  test_support::TempFolder dir;
  dir.Write("file", "x");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("folder")));
  const struct {
    const char* name;
    const char* target;  // made a symbolic link to this; null: as made above
    bool link;
  } cases[] = {
      {"file", nullptr, false},         {"folder", nullptr, false},
      {"missing", nullptr, false},      {"to file", "file", true},
      {"to folder", "folder", true},    {"to nothing", "gone", true},
      {"to itself", "to itself", true}, {"to a link", "to file", true},
  };
  for (const auto& c : cases) {
    if (c.target != nullptr) {
      ASSERT_EQ(symlink(c.target, dir.Path(c.name).c_str()), 0) << c.name;
    }
  }
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsSymbolicLink(dir.Path(c.name).c_str()), c.link) << c.name;
  }
  // The name as the program holds it: '\' separates folders too.
  test_support::ScopedCurrentFolder here(dir.path());
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("sub")));
  ASSERT_EQ(symlink("../file", dir.Path("sub/link").c_str()), 0);
  EXPECT_TRUE(platform::IsSymbolicLink("sub\\link"));
  EXPECT_FALSE(platform::IsSymbolicLink("sub"));
  EXPECT_FALSE(platform::IsSymbolicLink(nullptr));
}

}  // namespace
