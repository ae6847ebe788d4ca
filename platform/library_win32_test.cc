// Where the program looks for DLLs: never in the current folder, which is
// the project folder that users receive from others. A DLL planted there
// under the name a component imports, or loads by name, is never loaded.
// planted.dll leaves "planted.mark" in the current folder when it is
// loaded (platform/library_test_dlls/).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/library.h"
#include "testing/test_support.h"

namespace {

class PlantedDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string planted =
        test_support::ReadBytes(test_support::BinFolder() + "planted/planted.dll");
    ASSERT_NE(planted, "<missing>");
    ASSERT_TRUE(test_support::WriteBytes(project_.Path("planted.dll"), planted));
  }

  bool Marked() const { return test_support::Exists(project_.Path("planted.mark")); }

  test_support::TempFolder project_;
};

// Each defence on its own: the flags the components are loaded with,
// before the process's own search is restricted (ctest runs each test in
// a process of its own; in one process this test runs first).
TEST_F(PlantedDllTest, AComponentsImportIsNeverTakenFromTheCurrentFolder) {
  test_support::ScopedCurrentFolder here(project_.path());
  // A component's import is looked up beside the component and in the
  // system's folder only: the component is refused for the missing import.
  EXPECT_EQ(platform::OpenComponentLibrary("PlantedImporter.dll"), nullptr);
  EXPECT_FALSE(Marked());
  EXPECT_EQ(::GetModuleHandleW(L"planted.dll"), nullptr);
}

TEST_F(PlantedDllTest, ALoadByNameIsNeverTakenFromTheCurrentFolder) {
  test_support::ScopedCurrentFolder here(project_.path());
  // As the program does first thing in main.
  ASSERT_TRUE(platform::RestrictLibrarySearch());
  // A load by name (a component's, a system DLL's) goes to the system's
  // folder only.
  platform::LibraryHandle loader = platform::OpenComponentLibrary("PlantedLoader.dll");
  ASSERT_NE(loader, nullptr);
  auto load_by_name =
      reinterpret_cast<int (*)()>(platform::FindLibraryExport(loader, "LoadPlantedByName"));
  ASSERT_NE(load_by_name, nullptr);
  EXPECT_EQ(load_by_name(), 0);
  EXPECT_FALSE(Marked());
  EXPECT_EQ(::GetModuleHandleW(L"planted.dll"), nullptr);
  platform::CloseComponentLibrary(loader);
  // Still refused with both defences on, as in the program.
  EXPECT_EQ(platform::OpenComponentLibrary("PlantedImporter.dll"), nullptr);
  EXPECT_FALSE(Marked());
}

// The planted DLL itself loads and leaves its mark when it is named by its
// full path: the checks above could see a load.
TEST_F(PlantedDllTest, ThePlantedDllLeavesItsMarkWhenLoaded) {
  test_support::ScopedCurrentFolder here(project_.path());
  wchar_t path[MAX_PATH * 4];
  ASSERT_GT(::GetFullPathNameW(L"planted.dll", MAX_PATH * 4, path, nullptr), 0u);
  HMODULE planted = ::LoadLibraryExW(path, nullptr, 0);
  ASSERT_NE(planted, nullptr);
  EXPECT_TRUE(Marked());
  ::FreeLibrary(planted);  // a later load by name must not find it loaded
}

}  // namespace
