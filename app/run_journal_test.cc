// The journals' names: one per script of a folder, the one earlier
// versions shared, and which journals a run finds standing.
#include "app/run_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/replacement_set.h"
#include "testing/test_support.h"

namespace {

TEST(RunJournalTest, EachScriptHasAJournalOfItsOwnName) {
  EXPECT_EQ(JournalNameOf("Dir.hed"), "sonBinder.Dir.hed.journal");
  EXPECT_EQ(JournalNameOf("B.hed"), "sonBinder.B.hed.journal");
  // A script's name in CP932 (効果音.hed) stays byte for byte.
  EXPECT_EQ(JournalNameOf("\x8C\xF8\x89\xCA\x89\xB9.hed"),
            "sonBinder.\x8C\xF8\x89\xCA\x89\xB9.hed.journal");
  EXPECT_NE(JournalNameOf("Dir.hed"), JournalNameOf("B.hed"));
  EXPECT_NE(JournalNameOf("Dir.hed"), kSharedJournalName);
}

TEST(RunJournalTest, JournalNamesAreTold) {
  struct Case {
    const char* name;
    bool journal;
  } cases[] = {
      {"sonBinder.journal", true},  // the shared one
      {"sonBinder.Dir.hed.journal", true},
      {"sonBinder.a.journal", true},
      {"sonBinder.journal.journal", true},  // a script named "journal"
      {"sonBinder..journal", false},        // no script's name
      {"sonBinder.Dir.hedjournal", false},
      {"sonBinder.Dir.hed.journal.a1b2c3d4.tmp", false},  // its temporary
      {"sonBinder.Dir.hed.JOURNAL", false},
      {"SONBINDER.Dir.hed.journal", false},
      {"sonBinder.lock", false},
      {"other.journal", false},
      {"journal", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsJournalName(c.name), c.journal) << c.name;
  for (const char* script : {"Dir.hed", "B.hed", "a b.hed", "journal"}) {
    EXPECT_TRUE(IsJournalName(JournalNameOf(script))) << script;
  }
}

// Only plain files of a journal's name are found, each once, in order.
TEST(RunJournalTest, StandingJournalsAreThePlainFilesOfJournalNames) {
  test_support::TempFolder dir;
  for (const char* name :
       {"sonBinder.B.hed.journal", "sonBinder.journal", "sonBinder.Dir.hed.journal",
        "sonBinder.Dir.hed.journal.a1b2c3d4.tmp", "other.journal", "sonBinder.lock"}) {
    dir.Write(name, "x");
  }
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("sonBinder.f.hed.journal")));
  const std::string folder = dir.path();
  EXPECT_EQ(StandingJournals(folder),
            (std::vector<std::string>{folder + "sonBinder.B.hed.journal",
                                      folder + "sonBinder.Dir.hed.journal",
                                      folder + "sonBinder.journal"}));
  test_support::TempFolder empty;
  EXPECT_TRUE(StandingJournals(empty.path()).empty());
}

TEST(RunJournalTest, AJournalNamesFilesOfALinkWhenOneOfItsRecordsDoes) {
  test_support::TempFolder dir;
  dir.Write("two", platform::ReplacementJournalText({{{"aWA.qpk.k3v9q0aa.tmp", "aWA.qpk"}, ""},
                                                     {{"out\\aWA.wai.k3v9q0aa.wai", "out\\aWA.wai"},
                                                      "out\\aWA.wai.q0q0q0q0.old"}}));
  dir.Write(
      "cut",
      platform::ReplacementJournalText({{{"aWA.qpk.k3v9q0aa.tmp", "aWA.qpk"}, ""}}).substr(0, 40));
  const struct {
    const char* journal;
    std::vector<std::string> finals;
    bool names;
  } cases[] = {
      {"two", {"aWA.qpk", "aWB.qpk"}, true},
      {"two", {"bWA.qpk", "out\\aWA.wai"}, true},
      {"two", {"bWA.qpk", "bWA.wai"}, false},
      {"two", {"aWA.wai"}, false},  // another folder's file of that name
      {"two", {}, false},
      {"cut", {"aWA.qpk"}, false},      // not one whole journal
      {"missing", {"aWA.qpk"}, false},  // none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JournalNamesAnyOf(dir.Path(c.journal), c.finals), c.names) << c.journal;
  }
}

}  // namespace
