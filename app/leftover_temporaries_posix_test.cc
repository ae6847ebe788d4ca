// Links named like the program's temporaries are never removed, nor is
// what they lead to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/leftover_temporaries.h"
#include "script/link_script.h"
#include "testing/test_support.h"

namespace {

TEST(LeftoverTemporariesPosixTest, LinksNamedLikeTemporariesStay) {
  test_support::TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("ogg")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("elsewhere")));
  dir.Write("elsewhere/target.ogg", "kept");
  LeftoverFolder folder;
  folder.folder = dir.Path("ogg/");
  folder.inside_project = true;
  folder.ogg_folder = true;
  const std::vector<std::pair<std::string, std::string>> links = {
      {"a.ogg.aaaaaaaa.tmp", dir.Path("elsewhere/target.ogg")},  // to a file
      {"b.ogg.bbbbbbbb.tmp", dir.Path("elsewhere/missing")},     // dangling
      {"c.ogg.cccccccc.tmp", dir.Path("elsewhere")},             // to a folder
  };
  for (const auto& link : links) {
    ASSERT_EQ(::symlink(link.second.c_str(), dir.Path("ogg/" + link.first).c_str()), 0);
  }
  dir.Write("ogg/d.ogg.dddddddd.tmp", "a leftover");
  EXPECT_EQ(RemoveLeftoverTemporaries({folder}, dir.Path("sonBinder.journal")), 1);
  EXPECT_EQ(dir.Names("ogg"), (std::vector<std::string>{"a.ogg.aaaaaaaa.tmp", "b.ogg.bbbbbbbb.tmp",
                                                        "c.ogg.cccccccc.tmp"}));
  EXPECT_EQ(dir.Read("elsewhere/target.ogg"), "kept");
}

// One shared folder, the other project's own ("shared\"), reached by this
// project through a symbolic link ("link\") or directly
// ("..\other\shared\"): either way it is outside this project, and a
// fresh temporary there, another run's in-flight file, stays; one that has
// not been written for a day goes. The other project, whose folder it is,
// removes its own leftover.
TEST(LeftoverTemporariesPosixTest, AFolderLinkedFromOutsideIsNotTheProjectsOwn) {
  test_support::TempFolder dir;
  for (const char* folder : {"project", "other", "other/shared", "other/shared/ogg"}) {
    ASSERT_TRUE(test_support::CreateFolder(dir.Path(folder)));
  }
  ASSERT_EQ(::symlink(dir.Path("other/shared").c_str(), dir.Path("project/link").c_str()), 0);
  const std::string in_flight = "other/shared/ogg/v001.ogg.abcdefgh.tmp";
  const std::string old = "other/shared/ogg/v002.ogg.abcdefgh.tmp";
  constexpr uint64_t kNow = 134000000000000000ULL;  // 1755526400 s after 1970
  struct Case {
    const char* project;
    const char* row;
    bool inside;
  };
  const Case cases[] = {
      {"project", "link\\", false},
      {"project", "..\\other\\shared\\", false},
      {"other", "shared\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " " + c.row);
    dir.Write(in_flight, "another run's Ogg file, being written");
    dir.Write(old, "left by a killed run");
    ASSERT_TRUE(test_support::SetModificationTime(dir.Path(in_flight), 1755526340, 0));
    ASSERT_TRUE(test_support::SetModificationTime(dir.Path(old), 1700000000, 0));
    dir.Write(std::string(c.project) + "/Dir.hed",
              std::string("\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"") + c.row +
                  "\", \"ogg\", 40, 0\r\n");
    test_support::ScopedCurrentFolder here(dir.Path(c.project));
    CLinkScript script;
    ASSERT_TRUE(script.Load(CString("Dir.hed")));
    const std::vector<LeftoverFolder> folders = LeftoverFoldersOf(script, "sonBinder.journal");
    bool found = false;
    for (const LeftoverFolder& folder : folders) {
      if (!folder.ogg_folder) continue;
      found = true;
      EXPECT_EQ(folder.inside_project, c.inside) << folder.folder;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(RemoveLeftoverTemporaries(folders, "sonBinder.journal", kNow), c.inside ? 2 : 1);
    EXPECT_EQ(test_support::Exists(dir.Path(in_flight)), !c.inside);
    EXPECT_FALSE(test_support::Exists(dir.Path(old)));
  }
}

}  // namespace
