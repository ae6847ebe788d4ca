/*
 * Runs FolderWatch on real temporary folders, both with the system's notifications and by polling.
 * A test makes a change first and then waits for it through WaitForName, which collects the
 * changes that arrive and passes over those it was not asked for. The last test checks the wake,
 * which needs no folder.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/threads.h"
#include "testing/test_support.h"

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;
using platform::FolderWatch;
using platform::WatchWait;

// Generous: a loaded machine delivers late, never wrongly.
constexpr int kLongWait = 20000;

// Waits until a change of `name` in folder `folder` has come (true), or the
// long wait has passed.
bool WaitForName(FolderWatch& watch, size_t folder, const std::string& name,
                 std::vector<FolderChange>* seen) {
  // 100 rounds of 200 ms make up the 20 seconds; a round that brings only other changes does not
  // end the search.
  for (int round = 0; round < 100; ++round) {
    std::vector<FolderChange> changes;
    watch.Wait(kLongWait / 100, &changes);
    for (const FolderChange& change : changes) {
      seen->push_back(change);
      if (change.folder == folder && change.name == name) return true;
    }
  }
  return false;
}

TEST(FolderWatchTest, TellsOfWritesRenamesAndRemovalsInEachFolder) {
  for (int poll : {0, 30}) {
    test_support::TempFolder dir;
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("a")));
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("b")));
    dir.Write("a/x.wav", "1");
    FolderWatch watch(poll);
    const size_t a = watch.Add(dir.Path("a").c_str());
    const size_t b = watch.Add(dir.Path("b").c_str());
    EXPECT_EQ(watch.IsPolled(a), poll > 0);
    std::vector<FolderChange> seen;
    // The content grows from one byte to two, so polling sees a new size even if the file's time
    // looks the same.
    dir.Write("a/x.wav", "22");
    EXPECT_TRUE(WaitForName(watch, a, "x.wav", &seen)) << "poll " << poll;
    dir.Write("b/y.tmp", "3");
    ASSERT_TRUE(platform::RenameFile(dir.Path("b/y.tmp").c_str(), dir.Path("b/y.wav").c_str()));
    EXPECT_TRUE(WaitForName(watch, b, "y.wav", &seen)) << "poll " << poll;
    ASSERT_TRUE(test_support::RemovePlainFile(dir.Path("a/x.wav")));
    seen.clear();
    EXPECT_TRUE(WaitForName(watch, a, "x.wav", &seen)) << "poll " << poll;
    // WaitForName stops at the match, so the last change seen is the one it found.
    EXPECT_EQ(seen.back().kind, FolderChangeKind::kNamed);
  }
}

TEST(FolderWatchTest, AMissingFolderIsPolledAndItsComingIsAChange) {
  test_support::TempFolder dir;
  FolderWatch watch;
  const size_t missing = watch.Add(dir.Path("later").c_str());
  EXPECT_TRUE(watch.IsPolled(missing));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("later")));
  std::vector<FolderChange> seen;
  // The folder's own appearance is reported without an entry name, hence the empty string.
  EXPECT_TRUE(WaitForName(watch, missing, "", &seen));
}

TEST(FolderWatchTest, AWakeEndsTheWaitAtOnce) {
  FolderWatch watch;
  // The wake comes before the wait and must be kept for it; the second Wait shows that one answer
  // uses it up.
  platform::WakeFolderWatches();
  std::vector<FolderChange> changes;
  EXPECT_EQ(watch.Wait(kLongWait, &changes), WatchWait::kWoken);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(watch.Wait(0, &changes), WatchWait::kTimeout);
}

}  // namespace
