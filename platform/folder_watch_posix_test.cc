// The inotify backend's reading of buffers that the system gives only under
// load, handed to it directly: no system limit is changed.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "testing/test_support.h"

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;

// Lays out one record as inotify does: the header, then the name with at least one zero, padded to
// a multiple of 16. "a.wav" gives (5 + 1 + 15) / 16 * 16 = 16; an empty name gives a bare header.
std::string Event(int wd, uint32_t mask, const std::string& name) {
  struct inotify_event event = {};
  event.wd = wd;
  event.mask = mask;
  event.len = name.empty() ? 0 : static_cast<uint32_t>((name.size() + 1 + 15) / 16 * 16);
  std::string bytes(reinterpret_cast<const char*>(&event), sizeof(event));
  std::string padded = name;
  padded.resize(event.len, '\0');
  return bytes + padded;
}

TEST(FolderWatchPosixTest, AQueueOverflowIsOneRescan) {
  platform::FolderWatch watch;
  std::vector<FolderChange> changes;
  // An overflow carries descriptor -1, which belongs to no folder, so the reader has to test for
  // it before it looks the descriptor up.
  const std::string overflow = Event(-1, IN_Q_OVERFLOW, "");
  watch.TakeNotifications(0, overflow.data(), overflow.size(), &changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, FolderChangeKind::kRescan);
}

TEST(FolderWatchPosixTest, ACutRecordEndsTheBufferAndAnUnknownWatchIsSkipped) {
  test_support::TempFolder dir;
  platform::FolderWatch watch;
  // The folder must be watched by the system here: a polled one would have no descriptor for the
  // records below to match.
  ASSERT_FALSE(watch.IsPolled(watch.Add(dir.path().c_str())));
  // The first watch of a fresh inotify instance has descriptor 1.
  std::string bytes =
      Event(1, IN_MODIFY, "a.wav") + Event(99, IN_CREATE, "b.wav") + Event(1, IN_MOVED_TO, "c.wav");
  // The header is whole and announces 16 bytes of name, but only 2 follow, so the length check
  // ends the reading before "d.wav" becomes a change.
  bytes += Event(1, IN_CREATE, "d.wav").substr(0, sizeof(struct inotify_event) + 2);
  std::vector<FolderChange> changes;
  watch.TakeNotifications(0, bytes.data(), bytes.size(), &changes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].name, "a.wav");
  EXPECT_EQ(changes[0].kind, FolderChangeKind::kWritten);
  EXPECT_EQ(changes[1].name, "c.wav");
  EXPECT_EQ(changes[1].kind, FolderChangeKind::kNamed);
  const std::string gone = Event(1, IN_DELETE_SELF, "");
  changes.clear();
  watch.TakeNotifications(0, gone.data(), gone.size(), &changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, FolderChangeKind::kFolderGone);
  EXPECT_TRUE(watch.HasLostFolder());
}

}  // namespace
