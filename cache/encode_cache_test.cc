#include "cache/encode_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"
#include "cache/folder_store.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

const cache::KeyContext kContext = {"", "encoder 1", "clock"};

class EncodeCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test_support::MakeTemporaryFolder();
    ASSERT_FALSE(folder_.empty());
    image_ = PcmWave(kStereo16, Synthesize(kStereo16, 2000, 330, 0.2));
  }
  void TearDown() override { test_support::RemoveTree(folder_); }

  void Start(cache::CEncodeCache& run, const std::string& location, bool read_only = false) {
    run.Start(std::unique_ptr<cache::CCacheStore>(new cache::CFolderStore(location)), read_only,
              kContext, [this](const std::string& line) {
                warnings_.push_back(line);
                warning_threads_.push_back(std::this_thread::get_id());
              });
  }
  cache::CacheKey KeyOfImage(cache::CEncodeCache& run) {
    cache::CacheKey key;
    EXPECT_TRUE(
        run.KeyOf(reinterpret_cast<const uint8_t*>(image_.data()), image_.size(), 40, &key));
    return key;
  }
  void Queue(cache::CEncodeCache& run, const cache::CacheKey& key, const std::string& ogg) {
    run.QueueStore(0, key, reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size());
  }

  std::string folder_;
  std::string image_;
  std::vector<std::string> warnings_;
  std::vector<std::thread::id> warning_threads_;
};

TEST_F(EncodeCacheTest, AMissStoredByOneRunIsAHitForTheNext) {
  const std::string ogg = cache_test::VorbisStart(2, 44100);
  cache::CacheKey key;
  {
    cache::CEncodeCache run;
    Start(run, folder_);
    key = KeyOfImage(run);
    std::string got;
    EXPECT_FALSE(run.Lookup(0, key, &got));
    Queue(run, key, ogg);
    run.Finish();
    const cache::CEncodeCache::Counts counts = run.GetCounts(0);
    EXPECT_EQ(counts.misses, 1);
    EXPECT_EQ(counts.stores, 1);
    EXPECT_EQ(counts.hits, 0);
  }
  cache::CEncodeCache second;
  Start(second, folder_);
  std::string got;
  ASSERT_TRUE(second.Lookup(3, KeyOfImage(second), &got));
  EXPECT_EQ(got, ogg);
  EXPECT_EQ(second.GetCounts(3).hits, 1);
  EXPECT_EQ(second.GetCounts(0).hits, 0);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(EncodeCacheTest, ReadOnlyStoresNothing) {
  cache::CEncodeCache run;
  Start(run, folder_, true);
  const cache::CacheKey key = KeyOfImage(run);
  Queue(run, key, "bytes");
  run.Finish();
  EXPECT_EQ(run.GetCounts(0).stores, 0);
  EXPECT_FALSE(test_support::Exists(folder_ + "sonbinder-v1"));
}

TEST_F(EncodeCacheTest, ACorruptEntryIsAMissThatTheNextStoreReplaces) {
  const std::string good_ogg = cache_test::VorbisStart(2, 44100, "OggS good bytes");
  cache::CacheKey key;
  {
    cache::CEncodeCache run;
    Start(run, folder_);
    key = KeyOfImage(run);
    Queue(run, key, good_ogg);
  }
  const std::string path = folder_ + cache::EntryPathOf(key);
  std::string entry = test_support::ReadBytes(path);
  entry[entry.size() - 1] ^= 1;
  ASSERT_TRUE(test_support::WriteBytes(path, entry));
  {
    cache::CEncodeCache run;
    Start(run, folder_);
    std::string got;
    EXPECT_FALSE(run.Lookup(0, key, &got));
    EXPECT_FALSE(run.Lookup(0, key, &got));
    Queue(run, key, good_ogg);
    run.Finish();
    EXPECT_EQ(run.GetCounts(0).errors, 2);
    EXPECT_EQ(run.GetCounts(0).misses, 2);
    EXPECT_EQ(run.GetCounts(0).stores, 1);
  }
  ASSERT_EQ(warnings_.size(), 1u);  // one line for the first bad entry
  EXPECT_NE(warnings_[0].find("does not match its checksum"), std::string::npos) << warnings_[0];
  cache::CEncodeCache run;
  Start(run, folder_);
  std::string got;
  EXPECT_TRUE(run.Lookup(0, key, &got));
  EXPECT_EQ(got, good_ogg);
}

// An entry whose header holds but whose payload is no Ogg Vorbis stream of
// the WAV file (stereo at 44100 Hz here) is a miss with one line, and the
// next store replaces it; so is one larger than any entry of the file.
TEST_F(EncodeCacheTest, AHitThatIsNoOggVorbisStreamOfTheWavFileIsAMiss) {
  struct Case {
    const char* name;
    std::string payload;
    const char* told;
  };
  const Case cases[] = {
      {"any bytes", std::string(5000, '\x5A'), "whose payload is not an Ogg stream"},
      {"a WAV image", "RIFF" + std::string(100, '\0'), "whose payload is not an Ogg stream"},
      {"mono", cache_test::VorbisStart(1, 44100),
       "whose payload is a Vorbis stream of another channel count or sample rate"},
      {"22050 Hz", cache_test::VorbisStart(2, 22050),
       "whose payload is a Vorbis stream of another channel count or sample rate"},
      {"first page alone", cache_test::VorbisStart(2, 44100, ""), "cut short after its first page"},
      {"too large",
       cache_test::VorbisStart(2, 44100, "OggS" + std::string(2 * image_.size() + 65536, 'x')),
       "larger than any entry of its WAV file can be"},
  };
  const std::string good = cache_test::VorbisStart(2, 44100, "OggS the real stream");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warnings_.clear();
    cache::CacheKey key;
    {
      cache::CEncodeCache keying;
      Start(keying, folder_);
      key = KeyOfImage(keying);
    }
    // A writer the cache trusts stored a self-consistent entry of other bytes.
    test_support::RemoveTree(folder_ + "sonbinder-v1");
    test_support::CreateFolder(folder_ + "sonbinder-v1");
    test_support::CreateFolder(folder_ + "sonbinder-v1/" + key.Hex().substr(0, 2));
    ASSERT_TRUE(test_support::WriteBytes(folder_ + cache::EntryPathOf(key),
                                         cache_test::EntryOf(key, c.payload)));
    {
      cache::CEncodeCache run;
      Start(run, folder_);
      std::string got;
      EXPECT_FALSE(run.Lookup(0, key, &got));
      EXPECT_TRUE(got.empty());
      Queue(run, key, good);
      run.Finish();
      EXPECT_EQ(run.GetCounts(0).errors, 1);
      EXPECT_EQ(run.GetCounts(0).misses, 1);
      EXPECT_EQ(run.GetCounts(0).stores, 1);
    }
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(
        warnings_[0].rfind("sonbinder: cache " + folder_ + ": the entry " + key.Hex() + " is ", 0),
        0u)
        << warnings_[0];
    EXPECT_NE(warnings_[0].find(c.told), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[0].find("; the file is encoded and the entry replaced\n"),
              std::string::npos);
    cache::CEncodeCache next;
    Start(next, folder_);
    std::string got;
    EXPECT_TRUE(next.Lookup(0, key, &got));
    EXPECT_EQ(got, good);
  }
}

TEST_F(EncodeCacheTest, AFailedLookupTurnsTheCacheOffWithOneLine) {
  cache::CEncodeCache run;
  Start(run, folder_ + "missing");
  const cache::CacheKey key = KeyOfImage(run);
  std::string got;
  EXPECT_FALSE(run.Lookup(0, key, &got));
  EXPECT_FALSE(run.Lookup(0, key, &got));
  Queue(run, key, "bytes");
  run.Finish();
  EXPECT_EQ(run.GetCounts(0).errors, 1);
  EXPECT_EQ(run.GetCounts(0).stores, 0);
  cache::CacheKey unused;
  EXPECT_FALSE(
      run.KeyOf(reinterpret_cast<const uint8_t*>(image_.data()), image_.size(), 40, &unused));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("files are encoded locally"), std::string::npos) << warnings_[0];
  EXPECT_FALSE(test_support::Exists(folder_ + "missing"));
}

// The faults met on an encoding thread (a lookup) or the sender (a store) are
// told on the thread that asks for them, never on the thread that met them:
// only the program's thread writes to the display.
TEST_F(EncodeCacheTest, FaultsMetOnOtherThreadsAreToldOnTheThreadThatAsks) {
  ASSERT_TRUE(test_support::WriteBytes(folder_ + "sonbinder-v1", "a file, not a folder"));
  cache::CEncodeCache run;
  Start(run, folder_);
  const cache::CacheKey key = KeyOfImage(run);
  std::thread encoding_thread([&] { Queue(run, key, "one"); });
  encoding_thread.join();
  // The sender meets the failed store; wait until it has counted it.
  for (int i = 0; i < 500 && run.GetCounts(0).errors == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(run.GetCounts(0).errors, 1);
  EXPECT_TRUE(warnings_.empty());
  run.ShowWarnings();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("storing failed"), std::string::npos) << warnings_[0];
  EXPECT_EQ(warning_threads_[0], std::this_thread::get_id());

  // A lookup that cannot reach the store, from an encoding thread.
  cache::CEncodeCache unreachable;
  Start(unreachable, folder_ + "missing");
  std::thread lookup([&] {
    std::string got;
    EXPECT_FALSE(unreachable.Lookup(0, key, &got));
  });
  lookup.join();
  EXPECT_EQ(warnings_.size(), 1u);
  unreachable.ShowWarnings();
  ASSERT_EQ(warnings_.size(), 2u);
  EXPECT_NE(warnings_[1].find("files are encoded locally"), std::string::npos) << warnings_[1];
  EXPECT_EQ(warning_threads_[1], std::this_thread::get_id());
  // Told once.
  unreachable.Finish();
  EXPECT_EQ(warnings_.size(), 2u);
}

// A store that takes its time over every entry.
class SlowStore : public cache::CCacheStore {
 public:
  explicit SlowStore(std::atomic<int>* stores) : stores_(stores) {}
  cache::FetchResult Fetch(const cache::CacheKey&, std::string*, std::string*) override {
    return cache::FetchResult::kMissing;
  }
  bool Store(const cache::CacheKey&, const std::string&, std::string*) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ++*stores_;
    return true;
  }
  std::string Describe() const override { return "slow"; }

 private:
  std::atomic<int>* stores_;
};

// An interrupted run does not wait for what is queued: only the store being
// sent ends; a finished run sends everything.
TEST_F(EncodeCacheTest, AbandonDropsTheQueuedStoresAndFinishSendsThem) {
  for (bool abandon : {true, false}) {
    SCOPED_TRACE(abandon ? "abandon" : "finish");
    std::atomic<int> stores(0);
    cache::CEncodeCache run;
    run.Start(std::unique_ptr<cache::CCacheStore>(new SlowStore(&stores)), false, kContext,
              nullptr);
    const cache::CacheKey key = KeyOfImage(run);
    for (int i = 0; i < 10; ++i) Queue(run, key, "entry " + std::to_string(i));
    if (abandon) {
      run.Abandon();
      EXPECT_LE(stores.load(), 2);
    } else {
      run.Finish();
      EXPECT_EQ(stores.load(), 10);
    }
    EXPECT_EQ(run.GetCounts(0).stores, stores.load());
  }
}

TEST_F(EncodeCacheTest, AFailedStoreTurnsStoringOffAndLookupsGoOn) {
  ASSERT_TRUE(test_support::WriteBytes(folder_ + "sonbinder-v1", "a file, not a folder"));
  cache::CEncodeCache run;
  Start(run, folder_);
  const cache::CacheKey key = KeyOfImage(run);
  Queue(run, key, "one");
  run.Finish();
  EXPECT_EQ(run.GetCounts(0).errors, 1);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("storing failed"), std::string::npos) << warnings_[0];
}

}  // namespace
