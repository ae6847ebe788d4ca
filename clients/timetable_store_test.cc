#include "clients/timetable_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace {

// One record of "timetable.dat": the name, its zero byte, the time's low and
// high halves and the ratio, little-endian.
std::string Record(const std::string& name, uint64_t time, uint32_t ratio) {
  std::string bytes = name + '\0';
  for (uint32_t word : {static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32), ratio}) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(word >> shift & 0xFF);
  }
  return bytes;
}

// Only the record of exactly this folder, name, 64-bit time and ratio
// counts; a time that differs in either half is another version.
TEST(CTimetableStoreTest, HoldsOnlyTheExactRecord) {
  const CString folder = "no such folder\\ogg\\";  // never written: it does not exist
  const uint64_t time = 0x01D5C03669514B40u;
  CTimetableStore store;
  EXPECT_FALSE(store.Holds(folder, "se001.wav", time, 40));
  store.Update(folder, "se001.wav", time, 40);
  struct Case {
    const char* folder;
    const char* name;
    uint64_t time;
    int32_t ratio;
    bool held;
  } cases[] = {
      {"no such folder\\ogg\\", "se001.wav", time, 40, true},
      {"no such folder\\ogg\\", "se001.wav", time + 1, 40, false},
      {"no such folder\\ogg\\", "se001.wav", time + (1ull << 32), 40, false},
      {"no such folder\\ogg\\", "se001.wav", time, 41, false},
      {"no such folder\\ogg\\", "SE001.WAV", time, 40, false},
      {"no such folder\\OGG\\", "se001.wav", time, 40, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.Holds(c.folder, c.name, c.time, c.ratio), c.held)
        << c.folder << c.name << " " << c.time << " " << c.ratio;
  }
  // A later version replaces the record.
  store.Update(folder, "se001.wav", time + 1, 50);
  EXPECT_FALSE(store.Holds(folder, "se001.wav", time, 40));
  EXPECT_TRUE(store.Holds(folder, "se001.wav", time + 1, 50));
  // A folder that does not exist is skipped without a word.
  EXPECT_TRUE(store.SaveAll());
}

// A timetable that already holds exactly the bytes its records are written
// as is left untouched, bytes and time; one that differs in any byte, or
// whose records changed, is written again as they are written.
TEST(CTimetableStoreTest, ATimetableThatStandsAsWrittenIsNotWrittenAgain) {
  const std::string head(4, '\0');
  const std::string a = Record("a.wav", 0x01D5C03669514B40u, 40);
  const std::string b = Record("b.wav", 0x01D5C0366A000000u, 40);
  const std::string a_later = Record("a.wav", 0x01D5C0366B000000u, 50);
  struct Case {
    const char* what;
    std::string standing;
    bool update;          // a.wav recorded again with its own values
    std::string written;  // what the file holds afterwards
    bool untouched;       // its time kept
  } cases[] = {
      {"as written", head + a + b, false, head + a + b, true},
      {"no records", head, false, head, true},
      {"other leading bytes", std::string("\x7F\0\0\0", 4) + a + b, false, head + a + b, false},
      {"a last record cut short", head + a + b + a.substr(0, 9), false, head + a + b, false},
      {"records out of order", head + b + a, false, head + a + b, false},
      {"a record twice", head + a_later + a + b, false, head + a + b, false},
      {"a record updated", head + a + b, true, head + a + b, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder dir;
    test_support::ScopedCurrentFolder here(dir.path());
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("se/ogg")));
    dir.Write("se/ogg/timetable.dat", c.standing);
    const std::string path = dir.Path("se/ogg/timetable.dat");
    ASSERT_TRUE(test_support::SetModificationTime(path, 1000000000, 0));
    const uint64_t old_time = test_support::ModificationFileTime(path);
    {
      CTimetableStore store;
      store.Load({"se\\ogg\\"});
      if (c.update) store.Update("se\\ogg\\", "a.wav", 0x01D5C03669514B40u, 40);
      EXPECT_TRUE(store.SaveAll());
    }
    EXPECT_EQ(dir.Read("se/ogg/timetable.dat"), c.written);
    EXPECT_EQ(test_support::ModificationFileTime(path) == old_time, c.untouched);
  }
}

// Under SOURCE_DATE_EPOCH a timetable that stands as written but is later
// than the epoch is written again, taking the epoch's time; one not later
// stays.
TEST(CTimetableStoreTest, UnderSourceDateEpochALaterTimetableIsWrittenAgain) {
  const std::string bytes = std::string(4, '\0') + Record("a.wav", 0x01D5C03669514B40u, 40);
  constexpr int64_t kEpoch = 1700000000;
  test_support::SetEnv("SOURCE_DATE_EPOCH", std::to_string(kEpoch));
  for (int64_t seconds : {kEpoch + 500, kEpoch - 500}) {
    SCOPED_TRACE(seconds);
    test_support::TempFolder dir;
    test_support::ScopedCurrentFolder here(dir.path());
    ASSERT_TRUE(test_support::CreateFolder(dir.Path("ogg")));
    dir.Write("ogg/timetable.dat", bytes);
    const std::string path = dir.Path("ogg/timetable.dat");
    ASSERT_TRUE(test_support::SetModificationTime(path, seconds, 0));
    const uint64_t standing_time = test_support::ModificationFileTime(path);
    {
      CTimetableStore store;
      store.Load({"ogg\\"});
      EXPECT_TRUE(store.SaveAll());
    }
    EXPECT_EQ(dir.Read("ogg/timetable.dat"), bytes);
    const uint64_t epoch_time = standing_time - (seconds - kEpoch) * 10000000;
    EXPECT_EQ(test_support::ModificationFileTime(path),
              seconds > kEpoch ? epoch_time : standing_time);
  }
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
}

// The files put in place unsynced are synced together, and only then is
// the timetable that records them written: a sync that fails keeps the
// timetable on the disk as it was (with the one message of a failed save)
// and the files awaiting, so that the next write tries them again.
TEST(CTimetableStoreTest, TheFilesATimetableRecordsAreSyncedBeforeItIsWritten) {
  test_support::TempFolder dir;
  test_support::ScopedCurrentFolder here(dir.path());
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se/ogg")));
  const std::string head(4, '\0');
  const std::string a = Record("a.wav", 0x01D5C03669514B40u, 40);
  const std::string b = Record("b.wav", 0x01D5C0366A000000u, 40);
  dir.Write("se/ogg/timetable.dat", head + a);

  struct Sync {
    std::vector<std::string> paths;
    std::string folder;
    std::string timetable;  // what the timetable held when the sync came
  };
  std::vector<Sync> syncs;
  bool fail = true;
  CTimetableStore store;
  store.SetSyncFiles([&](const std::vector<std::string>& paths, const char* folder) {
    syncs.push_back({paths, folder, dir.Read("se/ogg/timetable.dat")});
    return !fail;
  });
  store.Load({"se\\ogg\\"});
  store.Update("se\\ogg\\", "b.wav", 0x01D5C0366A000000u, 40);
  store.AwaitSync("se\\ogg\\", "se\\ogg\\b.ogg");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.SaveAll());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            test_support::Notice("[se\\ogg\\timetable.dat]セーブに失敗しました。"
                                 "この実行で圧縮したファイルは次回また圧縮されます"));
  EXPECT_EQ(dir.Read("se/ogg/timetable.dat"), head + a);

  fail = false;
  store.Update("se\\ogg\\", "c.wav", 0x01D5C0366B000000u, 40);
  store.AwaitSync("se\\ogg\\", "se\\ogg\\c.ogg");
  EXPECT_TRUE(store.SaveAll());
  const std::string c = Record("c.wav", 0x01D5C0366B000000u, 40);
  EXPECT_EQ(dir.Read("se/ogg/timetable.dat"), head + a + b + c);
  ASSERT_EQ(syncs.size(), 2u);
  for (const Sync& sync : syncs) {
    EXPECT_EQ(sync.folder, "se\\ogg\\");
    EXPECT_EQ(sync.timetable, head + a);  // not yet written when the files were synced
  }
  EXPECT_EQ(syncs[0].paths, std::vector<std::string>{"se\\ogg\\b.ogg"});
  EXPECT_EQ(syncs[1].paths, (std::vector<std::string>{"se\\ogg\\b.ogg", "se\\ogg\\c.ogg"}));
  // Synced once: a later write has nothing to sync.
  store.Update("se\\ogg\\", "c.wav", 0x01D5C0366C000000u, 40);
  EXPECT_TRUE(store.SaveAll());
  EXPECT_EQ(syncs.size(), 2u);
}

// The record the timetable on the disk holds: the one read, until a write
// replaces it with the one recorded since; a record recorded and not yet
// written is not on the disk.
TEST(CTimetableStoreTest, MayBeOnDiskFollowsTheWrittenFile) {
  test_support::TempFolder dir;
  test_support::ScopedCurrentFolder here(dir.path());
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("ogg")));
  const uint64_t read_time = 0x01D5C03669514B40u;
  const uint64_t new_time = read_time + 1;
  dir.Write("ogg/timetable.dat", std::string(4, '\0') + Record("a.wav", read_time, 40));
  CTimetableStore store;
  store.Load({"ogg\\"});
  EXPECT_TRUE(store.MayBeOnDisk("ogg\\", "a.wav", read_time, 40));
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "a.wav", read_time, 41));
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "b.wav", read_time, 40));
  store.Update("ogg\\", "a.wav", new_time, 40);
  store.Update("ogg\\", "b.wav", new_time, 40);
  store.Update("ogg\\", "a.wav", new_time + 1, 40);  // twice before a write
  EXPECT_TRUE(store.Holds("ogg\\", "a.wav", new_time + 1, 40));
  EXPECT_TRUE(store.MayBeOnDisk("ogg\\", "a.wav", read_time, 40));
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "a.wav", new_time, 40));
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "a.wav", new_time + 1, 40));
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "b.wav", new_time, 40));
  EXPECT_TRUE(store.SaveAll());
  EXPECT_FALSE(store.MayBeOnDisk("ogg\\", "a.wav", read_time, 40));
  EXPECT_TRUE(store.MayBeOnDisk("ogg\\", "a.wav", new_time + 1, 40));
  EXPECT_TRUE(store.MayBeOnDisk("ogg\\", "b.wav", new_time, 40));
}

}  // namespace
