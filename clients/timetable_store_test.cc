#include "clients/timetable_store.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
