#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/replacement_set.h"
#include "testing/test_support.h"

namespace {

// Three files of a set: a and b stand from an earlier run, c is new.
class ReplacementSetTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(); }
  // The folder and the set afresh.
  void Prepare() {
    ASSERT_TRUE(dir_.ok());
    test_support::ClearFolder(dir_.path());
    set_.clear();
    dir_.Write("a.qpk", "old a");
    dir_.Write("b.qpk", "old b");
    for (const char* name : {"a.qpk", "b.qpk", "c.qpk"}) {
      const std::string temporary = std::string(name) + ".k3v9q0aa.tmp";
      dir_.Write(temporary, std::string("new ") + name[0]);
      set_.push_back(platform::Replacement{dir_.Path(temporary), dir_.Path(name)});
    }
    inode_a_ = Inode("a.qpk");
    inode_b_ = Inode("b.qpk");
  }
  void TearDown() override {
    if (!immutable_.empty()) Chattr("-i", immutable_);
  }
  ino_t Inode(const std::string& name) {
    struct stat st;
    return ::stat(dir_.Path(name).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  std::string Journal() { return dir_.Path("set.journal"); }
  // The final names a run of this folder may put in place.
  std::vector<std::string> Finals() {
    return {dir_.Path("a.qpk"), dir_.Path("b.qpk"), dir_.Path("c.qpk")};
  }
  // Every name in the folder, sorted.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const test_support::FolderEntry& e : test_support::ListEntries(dir_.path())) {
      names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // chattr on a file of the folder; false where the system has no such
  // flag (not root, or a file system without it).
  bool Chattr(const std::string& flag, const std::string& name) {
    const std::string command = "chattr " + flag + " '" + dir_.Path(name) + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }
  void ExpectEarlierSetStands() {
    EXPECT_EQ(dir_.Read("a.qpk"), "old a");
    EXPECT_EQ(dir_.Read("b.qpk"), "old b");
    EXPECT_EQ(Inode("a.qpk"), inode_a_);
    EXPECT_EQ(Inode("b.qpk"), inode_b_);
    EXPECT_FALSE(test_support::PathExists(dir_.Path("c.qpk")));
    // Nothing of the set's own is left but the caller's temporaries.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.qpk", "a.qpk.k3v9q0aa.tmp", "b.qpk",
                                                 "b.qpk.k3v9q0aa.tmp", "c.qpk.k3v9q0aa.tmp"}));
  }
  // Runs PutSetInPlace in a child process that ends after `renames` of its
  // renames, as a kill would; the journal stays.
  void StopAfterRenames(int renames) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("SONBINDER_TEST_STOP_AFTER_RENAMES", std::to_string(renames).c_str(), 1);
      platform::PutSetInPlace(set_, Journal());
      _exit(0);  // not reached: the set has at least `renames` renames
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 137);
    ASSERT_TRUE(test_support::PathExists(Journal()));
  }
  void ExpectNewSetStands() {
    EXPECT_EQ(dir_.Read("a.qpk"), "new a");
    EXPECT_EQ(dir_.Read("b.qpk"), "new b");
    EXPECT_EQ(dir_.Read("c.qpk"), "new c");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.qpk", "b.qpk", "c.qpk"}));
  }

  test_support::TempFolder dir_;
  std::vector<platform::Replacement> set_;
  ino_t inode_a_ = 0;
  ino_t inode_b_ = 0;
  std::string immutable_;
};

TEST_F(ReplacementSetTest, AWholeSetTakesItsNamesAndLeavesNothingElse) {
  const platform::SetResult result = platform::PutSetInPlace(set_, Journal());
  EXPECT_TRUE(result.in_place);
  ExpectNewSetStands();
}

// A file of the set that may not be replaced (an immutable file stands for
// one that the system refuses to move) leaves every file of the set as it
// was, wherever it stands in the set, and is named with its reason.
TEST_F(ReplacementSetTest, AFileThatCannotBeReplacedLeavesTheWholeSetAsItWas) {
  for (const char* blocked : {"a.qpk", "b.qpk"}) {
    SCOPED_TRACE(blocked);
    Prepare();
    if (!Chattr("+i", blocked)) GTEST_SKIP() << "no immutable files here";
    immutable_ = blocked;
    const platform::SetResult result = platform::PutSetInPlace(set_, Journal());
    EXPECT_FALSE(result.in_place);
    EXPECT_TRUE(result.restored);
    EXPECT_EQ(result.failed_path, dir_.Path(blocked));
    EXPECT_EQ(result.failure, platform::FileFailure::kDenied);
    EXPECT_FALSE(result.folder);
    Chattr("-i", blocked);
    immutable_.clear();
    ExpectEarlierSetStands();
  }
}

TEST_F(ReplacementSetTest, AFolderAtANameOfTheSetLeavesTheWholeSetAsItWas) {
  ASSERT_TRUE(test_support::CreateFolder(dir_.Path("c.qpk")));
  dir_.Write("c.qpk/inside", "x");
  const platform::SetResult result = platform::PutSetInPlace(set_, Journal());
  EXPECT_FALSE(result.in_place);
  EXPECT_TRUE(result.folder);
  EXPECT_EQ(result.failed_path, dir_.Path("c.qpk"));
  EXPECT_EQ(dir_.Read("a.qpk"), "old a");
  EXPECT_EQ(Inode("a.qpk"), inode_a_);
  EXPECT_EQ(Inode("b.qpk"), inode_b_);
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"a.qpk", "a.qpk.k3v9q0aa.tmp", "b.qpk", "b.qpk.k3v9q0aa.tmp",
                                      "c.qpk", "c.qpk.k3v9q0aa.tmp"}));
}

// A process killed after any number of its renames (the two moves aside,
// the three renames into place) leaves a journal from which the next run
// completes the set.
TEST_F(ReplacementSetTest, ASetInterruptedAfterAnyRenameIsCompletedFromItsJournal) {
  for (int renames = 1; renames <= 5; ++renames) {
    SCOPED_TRACE(renames);
    Prepare();
    StopAfterRenames(renames);

    const platform::SetResult finished = platform::FinishInterruptedSet(Journal(), Finals());
    EXPECT_TRUE(finished.in_place);
    ExpectNewSetStands();
    // Nothing left to finish.
    EXPECT_TRUE(platform::FinishInterruptedSet(Journal(), Finals()).in_place);
    ExpectNewSetStands();
  }
}

// Temporaries removed after the kill (by hand, or by a cleaner of leftover
// files) cannot complete the set: a standing file already moved aside goes
// back to its name instead of being removed with the backups.
TEST_F(ReplacementSetTest, AnInterruptedSetWhoseTemporariesWereRemovedKeepsTheFilesMovedAside) {
  // After one rename a stands aside; after two, a and b.
  for (int renames = 1; renames <= 2; ++renames) {
    SCOPED_TRACE(renames);
    Prepare();
    StopAfterRenames(renames);
    for (const char* name : {"a.qpk", "b.qpk", "c.qpk"}) {
      ASSERT_EQ(::unlink(dir_.Path(std::string(name) + ".k3v9q0aa.tmp").c_str()), 0);
    }
    const platform::SetResult finished = platform::FinishInterruptedSet(Journal(), Finals());
    EXPECT_TRUE(finished.in_place);
    EXPECT_EQ(dir_.Read("a.qpk"), "old a");
    EXPECT_EQ(dir_.Read("b.qpk"), "old b");
    EXPECT_EQ(Inode("a.qpk"), inode_a_);
    EXPECT_EQ(Inode("b.qpk"), inode_b_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.qpk", "b.qpk"}));
  }
}

// A journal is a file anyone may write. One that names a file the set would
// never put in place, or a temporary or backup not named as the set names
// its own, is refused whole: nothing is renamed or removed, the journal
// stays for the user to look at.
TEST_F(ReplacementSetTest, AJournalNamingFilesNotOfTheSetIsRefusedAndNothingTouched) {
  struct Case {
    const char* what;
    std::string temporary, backup, final_path;
  };
  const Case cases[] = {
      {"a final name not of the set", "victim.k3v9q0aa.tmp", "", "victim"},
      {"a final name in another folder", "a.qpk.k3v9q0aa.tmp", "", "../a.qpk"},
      {"a temporary of another name", "precious", "", "a.qpk"},
      {"a temporary in another folder", "sub/a.qpk.k3v9q0aa.tmp", "", "a.qpk"},
      {"a temporary of another extension", "a.qpk.k3v9q0aa.txt", "", "a.qpk"},
      {"a temporary with upper-case letters", "a.qpk.K3V9Q0AA.tmp", "", "a.qpk"},
      {"a backup of another name", "a.qpk.k3v9q0aa.tmp", "precious", "a.qpk"},
      {"a backup of a temporary's extension", "a.qpk.k3v9q0aa.tmp", "b.qpk.k3v9q0aa.tmp", "b.qpk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    dir_.Write("precious", "keep me");
    dir_.Write("victim", "keep me too");
    dir_.Write("victim.k3v9q0aa.tmp", "planted");
    dir_.Write("a.qpk.k3v9q0aa.txt", "planted");
    dir_.Write("a.qpk.K3V9Q0AA.tmp", "planted");
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("sub")));
    dir_.Write("sub/a.qpk.k3v9q0aa.tmp", "planted");
    const std::vector<std::string> before = Names();
    std::vector<platform::JournalRecord> records = {
        // A record of the set's own first: the refusal is of the whole journal.
        {{dir_.Path("c.qpk.k3v9q0aa.tmp"), dir_.Path("c.qpk")}, ""},
        {{dir_.Path(c.temporary), dir_.Path(c.final_path)},
         c.backup.empty() ? "" : dir_.Path(c.backup)}};
    dir_.Write("set.journal", platform::ReplacementJournalText(records));

    const platform::SetResult finished = platform::FinishInterruptedSet(Journal(), Finals());
    EXPECT_FALSE(finished.in_place);
    EXPECT_TRUE(finished.foreign);
    EXPECT_EQ(finished.failed_path, Journal());
    EXPECT_EQ(dir_.Read("precious"), "keep me");
    EXPECT_EQ(dir_.Read("victim"), "keep me too");
    EXPECT_EQ(dir_.Read("a.qpk"), "old a");
    EXPECT_EQ(Inode("a.qpk"), inode_a_);
    EXPECT_EQ(Inode("b.qpk"), inode_b_);
    EXPECT_FALSE(test_support::PathExists(dir_.Path("c.qpk")));
    std::vector<std::string> after = Names();
    after.erase(std::find(after.begin(), after.end(), "set.journal"));
    EXPECT_EQ(after, before);
  }
}

TEST_F(ReplacementSetTest, AJournalThatIsNotWholeIsRemovedAndNothingElseTouched) {
  dir_.Write("set.journal", "sonBinder replacement set 1\nx.tmp");
  const platform::SetResult finished = platform::FinishInterruptedSet(Journal(), Finals());
  EXPECT_TRUE(finished.in_place);
  EXPECT_FALSE(test_support::PathExists(Journal()));
  EXPECT_EQ(dir_.Read("a.qpk"), "old a");
  EXPECT_EQ(Inode("a.qpk"), inode_a_);
}

}  // namespace
