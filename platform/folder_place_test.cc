#include "platform/folder_place.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

using platform::FolderPlace;

// Inside or outside by the real folders, however the path is spelled: a
// ".." step that leads back into the root keeps a folder inside, one that
// leads out of it takes it outside.
TEST(FolderPlaceTest, ByTheRealFoldersNotTheText) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project/se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project/se/ogg")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("shared")));
  test_support::ScopedCurrentFolder here(dir.Path("project"));
  struct Case {
    const char* folder;
    FolderPlace place;
  };
  const Case cases[] = {
      {".", FolderPlace::kInside},
      {"se/ogg/", FolderPlace::kInside},
      {"se\\ogg\\", FolderPlace::kInside},
      {"se/../se/ogg", FolderPlace::kInside},
      {"../project/se/", FolderPlace::kInside},
      {"..", FolderPlace::kOutside},
      {"../shared/", FolderPlace::kOutside},
      {"se/../../shared", FolderPlace::kOutside},
      {"missing/", FolderPlace::kMissing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PlaceOfFolder(c.folder, "."), c.place) << c.folder;
  }
  EXPECT_EQ(platform::PlaceOfFolder((dir.path() + "project/se").c_str(), "."),
            FolderPlace::kInside);
  EXPECT_EQ(platform::PlaceOfFolder(dir.path().c_str(), "."), FolderPlace::kOutside);
}

}  // namespace
