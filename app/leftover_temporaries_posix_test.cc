// Links named like the program's temporaries are never removed, nor is
// what they lead to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/leftover_temporaries.h"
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

}  // namespace
