#include "app/source_facts_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/threads.h"
#include "testing/test_support.h"

namespace {

// Sources recorded by one run are found by the next whatever the order it
// asks in (the listing's order, reversed, one name twice), each with its own
// header facts; a source asked with other facts is not; a store whose
// sources were all found writes nothing, one that found only some writes
// those alone; a source dropped because it changed too recently leaves the
// others findable.
TEST(SourceFactsStoreTest, RecordedSourcesAreFoundInAnyOrderAndOnlyTheFoundAreKept) {
  test_support::TempFolder dir;
  const test_support::ScopedCurrentFolder current(dir.path());
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
  for (const std::string& name : names) dir.Write(name, "RIFF" + name);
  // Recorded only once settled: modified and changed a whole second before
  // the run that looks.
  platform::SleepMilliseconds(2100);
  std::vector<platform::FileIdentity> identities(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(platform::GetFileIdentity(names[i].c_str(), &identities[i]));
  }
  const auto wave_of = [](size_t i) {
    CWaveFile wave;
    wave.channels = 2;
    wave.sample_rate = 44100;
    wave.bits_per_sample = 16;
    wave.encodable = true;
    wave.loop = true;
    wave.loop_start = static_cast<int32_t>(100 + i);
    wave.loop_end = static_cast<int32_t>(200 + i);
    wave.loop_play_count = static_cast<int32_t>(i);
    return wave;
  };
  {
    CSourceFactsStore store;
    store.Load(true);
    for (size_t i = 0; i < names.size(); ++i) store.Record(names[i], identities[i], wave_of(i));
    ASSERT_TRUE(store.Save(true));
  }
  platform::FileIdentity written;
  ASSERT_TRUE(platform::GetFileIdentity(source_facts::kFileName, &written));

  const std::vector<size_t> orders[] = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 0, 3, 2, 4}};
  for (const std::vector<size_t>& order : orders) {
    CSourceFactsStore store;
    store.Load(true);
    platform::FileIdentity other = identities[2];
    other.changed_ns += 1;
    CWaveFile ignored;
    EXPECT_FALSE(store.Find(names[2], other, &ignored));
    for (size_t i : order) {
      CWaveFile wave;
      ASSERT_TRUE(store.Find(names[i], identities[i], &wave)) << names[i];
      EXPECT_EQ(wave.loop_start, wave_of(i).loop_start) << names[i];
      EXPECT_EQ(wave.loop_end, wave_of(i).loop_end) << names[i];
      EXPECT_EQ(wave.loop_play_count, wave_of(i).loop_play_count) << names[i];
    }
    EXPECT_FALSE(store.Find("f.wav", identities[0], &ignored));
    ASSERT_TRUE(store.Save(true));
    platform::FileIdentity now;
    ASSERT_TRUE(platform::GetFileIdentity(source_facts::kFileName, &now));
    EXPECT_EQ(now, written) << "every source found: nothing written";
  }

  {
    // Found: a, c, e. Dropped: b, changed too recently (its facts say now).
    CSourceFactsStore store;
    store.Load(true);
    CWaveFile wave;
    EXPECT_TRUE(store.Find(names[0], identities[0], &wave));
    platform::FileIdentity recent = identities[1];
    recent.changed_ns =
        static_cast<int64_t>(platform::FileTimeNow() - platform::kUnixEpochAsFileTime) * 100;
    store.Record(names[1], recent, wave_of(1));
    EXPECT_FALSE(store.Find(names[1], identities[1], &wave));
    EXPECT_TRUE(store.Find(names[2], identities[2], &wave));
    EXPECT_TRUE(store.Find(names[4], identities[4], &wave));
    EXPECT_EQ(wave.loop_start, wave_of(4).loop_start);
    ASSERT_TRUE(store.Save(true));
  }
  CSourceFactsStore store;
  store.Load(true);
  for (size_t i = 0; i < names.size(); ++i) {
    CWaveFile wave;
    EXPECT_EQ(store.Find(names[i], identities[i], &wave), i % 2 == 0) << names[i];
  }
}

}  // namespace
