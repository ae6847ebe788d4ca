// Leftovers of killed runs: which names are taken as the program's own
// temporaries and backups, and what a cleanup removes and keeps.
#include "app/leftover_temporaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/replacement_set.h"
#include "script/link_script.h"
#include "testing/test_support.h"

namespace {

using test_support::TempFolder;

const char kJournal[] = "sonBinder.journal";

// A project of kind W with its volumes and table in "out\", an "ogg" row
// "se\" and a "wav" row that reaches out of the project, "..\shared\".
const char kScript[] =
    "\"#SonBinder\"\r\n\"out\\seWA.QPK\"\r\n"
    "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
    "\"b\", 2, \"..\\shared\\\", \"wav\", 0, 100\r\n";

std::vector<LeftoverFolder> FoldersOfScript(const std::string& script_text, const TempFolder& dir) {
  dir.Write("Dir.hed", script_text);
  test_support::ScopedCurrentFolder here(dir.path());
  CLinkScript script;
  EXPECT_TRUE(script.Load(CString("Dir.hed")));
  return LeftoverFoldersOf(script, kJournal);
}

const LeftoverFolder* Find(const std::vector<LeftoverFolder>& folders, const std::string& name) {
  for (const LeftoverFolder& folder : folders) {
    if (folder.folder == name) return &folder;
  }
  return nullptr;
}

TEST(LeftoverTemporariesTest, TheFoldersARunWritesAndWhetherTheyAreTheProjectsOwn) {
  TempFolder dir;
  const std::vector<LeftoverFolder> folders = FoldersOfScript(kScript, dir);
  ASSERT_EQ(folders.size(), 4u);
  const LeftoverFolder* script = Find(folders, "");
  const LeftoverFolder* out = Find(folders, "out/");
  const LeftoverFolder* ogg = Find(folders, "se/ogg/");
  const LeftoverFolder* shared = Find(folders, "../shared/ogg/");
  ASSERT_TRUE(script && out && ogg && shared);
  EXPECT_TRUE(script->inside_project && out->inside_project && ogg->inside_project);
  EXPECT_FALSE(shared->inside_project);
  EXPECT_TRUE(ogg->ogg_folder && shared->ogg_folder);
  EXPECT_FALSE(script->ogg_folder || out->ogg_folder);
  EXPECT_EQ(out->compiled_table, "seWA.wai");
  EXPECT_EQ(out->replaced.count("seWA.qpk"), 1u);
  EXPECT_EQ(out->replaced.count("seWZ.qpk"), 1u);
  EXPECT_EQ(out->replaced.count("seWA.wai"), 1u);
  EXPECT_EQ(script->replaced.count(kJournal), 1u);
}

TEST(LeftoverTemporariesTest, OnlyTheExactNamesOfTheProgramsTemporariesAreLeftovers) {
  TempFolder dir;
  const std::vector<LeftoverFolder> folders = FoldersOfScript(kScript, dir);
  const LeftoverFolder& script = *Find(folders, "");
  const LeftoverFolder& out = *Find(folders, "out/");
  const LeftoverFolder& ogg = *Find(folders, "se/ogg/");
  struct Case {
    const LeftoverFolder* folder;
    const char* name;
    bool leftover;
  } cases[] = {
      // What the writers make.
      {&out, "seWA.qpk.k3v9q0aa.tmp", true},               // a volume
      {&out, "seWC.qpk.00000000.old", true},               // a volume moved aside
      {&out, "seWA.wai.zzzzzzzz.old", true},               // the table moved aside
      {&out, "seWA.wai.abcdefgh.txt", true},               // the table's text
      {&out, "seWA.wai.abcdefgh.wai", true},               // the compiled table, waiting
      {&out, "seWA.wai.abcdefgh.wai.12345678.tmp", true},  // the compiler's own temporary
      {&script, "sonBinder.journal.a1b2c3d4.tmp", true},
      {&ogg, "se001.ogg.a1b2c3d4.tmp", true},
      {&ogg, "timetable.dat.0a0a0a0a.tmp", true},
      // A user's files, and names that are near misses.
      {&out, "a.tmp", false},
      {&out, "seWA.qpk", false},
      {&out, "seWA.qpk.12345678.tmp.bak", false},
      {&out, "seWA.qpk.1234567.tmp", false},    // seven letters
      {&out, "seWA.qpk.123456789.tmp", false},  // nine
      {&out, "seWA.qpk.ABCDEFGH.tmp", false},   // upper case
      {&out, "seWA.qpk.abcd-fgh.tmp", false},
      {&out, "seWA.qpk_12345678.tmp", false},
      {&out, ".12345678.tmp", false},  // no final name
      {&out, "seWA.qpk.12345678.TMP", false},
      {&out, "other.qpk.12345678.tmp", false},  // not a file this link writes
      {&out, "seWA.wai.12345678.tmp", true},    // a file this link writes, as replaced
      {&out, "seWA.qpk.12345678.txt", false},
      {&out, "seWA.wai.abcdefgh.wai.1234567.tmp", false},
      {&out, "se001.ogg.a1b2c3d4.tmp", false},    // an Ogg temporary outside an "ogg" folder
      {&script, "seWA.qpk.k3v9q0aa.tmp", false},  // the volumes are in "out\"
      {&ogg, "se001.ogg.a1b2c3d4.old", false},
      {&ogg, "notes.txt.a1b2c3d4.tmp", false},
      {&ogg, "timetable.dat", false},
      {&ogg, "se001.ogg", false},
      {&ogg, "sonBinder.journal.a1b2c3d4.tmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder->folder) + c.name);
    EXPECT_EQ(IsLeftoverName(*c.folder, c.name), c.leftover);
  }
}

// A cleanup in a folder of the project: the leftovers go, a user's files,
// folders named like temporaries and what a standing journal names stay.
TEST(LeftoverTemporariesTest, CleanupRemovesLeftoversAndNothingElse) {
  TempFolder dir;
  const std::vector<LeftoverFolder> folders = FoldersOfScript(kScript, dir);
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("out")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se/ogg")));
  const std::vector<std::string> removed = {
      "out/seWA.qpk.k3v9q0aa.tmp",        "out/seWB.qpk.00000000.old",
      "out/seWA.wai.abcdefgh.txt",        "out/seWA.wai.abcdefgh.wai",
      "sonBinder.journal.a1b2c3d4.tmp",   "se/ogg/se001.ogg.a1b2c3d4.tmp",
      "se/ogg/timetable.dat.0a0a0a0a.tmp"};
  const std::vector<std::string> kept = {
      "out/a.tmp", "out/seWA.qpk.12345678.tmp.bak", "out/seWA.qpk", "se/ogg/se001.ogg",
      "se/ogg/timetable.dat",
      // Named by the journal that stands: finishing its set needs them.
      "out/seWC.qpk.journal1.tmp", "out/seWC.qpk.journal2.old"};
  for (const std::string& name : removed) dir.Write(name, "x");
  for (const std::string& name : kept) dir.Write(name, "user");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("out/seWD.qpk.12345678.tmp")));
  const std::string journal = platform::ReplacementJournalText(
      {platform::JournalRecord{platform::Replacement{"out\\seWC.qpk.journal1.tmp", "out\\seWC.qpk"},
                               "out\\seWC.qpk.journal2.old"}});
  dir.Write(kJournal, journal);

  test_support::ScopedCurrentFolder here(dir.path());
  EXPECT_EQ(RemoveLeftoverTemporaries(folders, kJournal), static_cast<int>(removed.size()));
  for (const std::string& name : removed) EXPECT_FALSE(test_support::Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(dir.Read(name), "user") << name;
  EXPECT_TRUE(test_support::IsExistingFolder(dir.Path("out/seWD.qpk.12345678.tmp")));
  EXPECT_EQ(dir.Read(kJournal), journal);
  // Nothing is left to remove.
  EXPECT_EQ(RemoveLeftoverTemporaries(folders, kJournal), 0);
}

// A folder outside the project may be written by a run of another project,
// which holds its own lock: its temporaries are removed only when they have
// not been written for a day, and never when written in the future.
TEST(LeftoverTemporariesTest, OutsideTheProjectOnlyOldLeftoversAreRemoved) {
  TempFolder dir;
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("project")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("shared")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("shared/ogg")));
  std::vector<LeftoverFolder> folders;
  {
    test_support::ScopedCurrentFolder here(dir.Path("project"));
    dir.Write("project/Dir.hed", kScript);
    CLinkScript script;
    ASSERT_TRUE(script.Load(CString("Dir.hed")));
    folders = LeftoverFoldersOf(script, kJournal);
  }
  const uint64_t now = test_support::ModificationFileTime(dir.Path("project/Dir.hed"));
  struct Case {
    const char* name;
    int64_t seconds_before_now;
    bool removed;
  } cases[] = {
      {"a.ogg.aaaaaaaa.tmp", 0, false},
      {"b.ogg.bbbbbbbb.tmp", 23 * 3600, false},
      {"c.ogg.cccccccc.tmp", 24 * 3600 + 60, true},
      {"timetable.dat.dddddddd.tmp", 30 * 24 * 3600, true},
      {"e.ogg.eeeeeeee.tmp", -3600, false},  // a clock ahead of ours
  };
  const int64_t now_seconds = static_cast<int64_t>((now - platform::kUnixEpochAsFileTime) /
                                                   platform::kFileTimeTicksPerSecond);
  int expected = 0;
  for (const Case& c : cases) {
    const std::string path = dir.Path(std::string("shared/ogg/") + c.name);
    dir.Write(std::string("shared/ogg/") + c.name, "x");
    ASSERT_TRUE(test_support::SetModificationTime(path, now_seconds - c.seconds_before_now, 0));
    expected += c.removed ? 1 : 0;
  }
  test_support::ScopedCurrentFolder here(dir.Path("project"));
  EXPECT_EQ(RemoveLeftoverTemporaries(folders, kJournal, now), expected);
  for (const Case& c : cases) {
    EXPECT_EQ(test_support::Exists(dir.Path(std::string("shared/ogg/") + c.name)), !c.removed)
        << c.name;
  }
}

// Every script of a folder has a journal of its own there, and earlier
// versions shared one: the temporaries of all of them are leftovers of the
// script folder (its lock keeps every run of the folder out), and what any
// standing journal names stays for the run that finishes its set.
TEST(LeftoverTemporariesTest, TheJournalsOfEveryScriptOfTheFolderAreKnown) {
  TempFolder dir;
  dir.Write("Dir.hed", kScript);
  std::vector<LeftoverFolder> folders;
  {
    test_support::ScopedCurrentFolder here(dir.path());
    CLinkScript script;
    ASSERT_TRUE(script.Load(CString("Dir.hed")));
    folders = LeftoverFoldersOf(script, "sonBinder.Dir.hed.journal");
  }
  const LeftoverFolder& script = *Find(folders, "");
  const LeftoverFolder& out = *Find(folders, "out/");
  EXPECT_TRUE(script.journal_folder);
  EXPECT_FALSE(out.journal_folder);
  struct Case {
    const LeftoverFolder* folder;
    const char* name;
    bool leftover;
  } cases[] = {
      {&script, "sonBinder.Dir.hed.journal.a1b2c3d4.tmp", true},  // this script's
      {&script, "sonBinder.B.hed.journal.a1b2c3d4.tmp", true},    // another script's
      {&script, "sonBinder.journal.a1b2c3d4.tmp", true},          // the shared one
      {&script, "sonBinder.B.hed.journal", false},                // a journal itself
      {&script, "sonBinder.B.hed.journal.a1b2c3d4.old", false},   // never moved aside
      {&script, "sonBinder.B.hed.jour.a1b2c3d4.tmp", false},
      {&script, "sonBinder.lock.a1b2c3d4.tmp", false},
      {&out, "sonBinder.B.hed.journal.a1b2c3d4.tmp", false},  // journals are not written there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder->folder) + c.name);
    EXPECT_EQ(IsLeftoverName(*c.folder, c.name), c.leftover);
  }

  // Two other scripts' journals stand (one of the same archive, one of the
  // version before), and the folder holds a folder of a journal's name.
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("out")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("sonBinder.f.hed.journal")));
  const std::vector<std::string> kept = {"out/seWA.qpk.journal1.tmp", "out/seWA.qpk.journal2.old",
                                         "out/seWB.qpk.journal3.tmp"};
  const std::vector<std::string> removed = {"out/seWA.qpk.k3v9q0aa.tmp",
                                            "sonBinder.B.hed.journal.a1b2c3d4.tmp",
                                            "sonBinder.Dir.hed.journal.a1b2c3d4.tmp"};
  for (const std::string& name : kept) dir.Write(name, "needed");
  for (const std::string& name : removed) dir.Write(name, "x");
  const std::string b_journal = platform::ReplacementJournalText(
      {platform::JournalRecord{platform::Replacement{"out\\seWA.qpk.journal1.tmp", "out\\seWA.qpk"},
                               "out\\seWA.qpk.journal2.old"}});
  const std::string shared_journal = platform::ReplacementJournalText({platform::JournalRecord{
      platform::Replacement{"out\\seWB.qpk.journal3.tmp", "out\\seWB.qpk"}, ""}});
  dir.Write("sonBinder.B.hed.journal", b_journal);
  dir.Write("sonBinder.journal", shared_journal);

  test_support::ScopedCurrentFolder here(dir.path());
  EXPECT_EQ(RemoveLeftoverTemporaries(folders, "sonBinder.Dir.hed.journal"),
            static_cast<int>(removed.size()));
  for (const std::string& name : removed) EXPECT_FALSE(test_support::Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(dir.Read(name), "needed") << name;
  EXPECT_EQ(dir.Read("sonBinder.B.hed.journal"), b_journal);
  EXPECT_EQ(dir.Read("sonBinder.journal"), shared_journal);
}

}  // namespace
