#include "cache/folder_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"
#include "testing/test_support.h"

namespace {

using test_support::MakeTemporaryFolder;

cache::CacheKey KeyNumber(int n) { return cache_test::KeyOfText("key " + std::to_string(n)); }

using cache_test::EntryOf;

class FolderStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTemporaryFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { test_support::RemoveTree(folder_); }
  std::string folder_;
};

TEST_F(FolderStoreTest, StoredEntryIsFetchedFromItsPlaceWithNothingBeside) {
  cache::CFolderStore store(folder_);
  const cache::CacheKey key = KeyNumber(1);
  const std::string entry = EntryOf(key, std::string(70000, 'o'));
  std::string why;
  ASSERT_TRUE(store.Store(key, entry, &why)) << why;
  const std::string hex = key.Hex();
  EXPECT_EQ(test_support::ReadBytes(folder_ + "sonbinder-v1/" + hex.substr(0, 2) + "/" + hex),
            entry);
  const auto shard = test_support::ListEntries(folder_ + "sonbinder-v1/" + hex.substr(0, 2));
  ASSERT_EQ(shard.size(), 1u);  // no temporary file stays behind
  std::string fetched;
  EXPECT_EQ(store.Fetch(key, &fetched, &why), cache::FetchResult::kFound);
  EXPECT_EQ(fetched, entry);
  EXPECT_EQ(store.Fetch(KeyNumber(2), &fetched, &why), cache::FetchResult::kMissing);
  // Storing again replaces the entry.
  const std::string other = EntryOf(key, "second");
  ASSERT_TRUE(store.Store(key, other, &why)) << why;
  EXPECT_EQ(store.Fetch(key, &fetched, &why), cache::FetchResult::kFound);
  EXPECT_EQ(fetched, other);
}

TEST_F(FolderStoreTest, FetchMarksTheEntryUsed) {
  cache::CFolderStore store(folder_);
  const cache::CacheKey key = KeyNumber(3);
  std::string why;
  ASSERT_TRUE(store.Store(key, EntryOf(key, "x"), &why));
  const std::string path = folder_ + cache::EntryPathOf(key);
  ASSERT_TRUE(test_support::SetModificationTime(path, 1000000000, 0));  // 2001
  const uint64_t old_time = test_support::ModificationFileTime(path);
  std::string fetched;
  ASSERT_EQ(store.Fetch(key, &fetched, &why), cache::FetchResult::kFound);
  // At least a year later than it was set.
  EXPECT_GT(test_support::ModificationFileTime(path), old_time + 365ULL * 86400 * 10000000);
}

TEST_F(FolderStoreTest, UnreachableOrUnwritableFoldersFailWithAReason) {
  cache::CFolderStore missing(folder_ + "not-there/deeper");
  std::string entry;
  std::string why;
  EXPECT_EQ(missing.Fetch(KeyNumber(1), &entry, &why), cache::FetchResult::kFailed);
  EXPECT_NE(why.find("cannot be reached"), std::string::npos) << why;
  why.clear();
  EXPECT_FALSE(missing.Store(KeyNumber(1), "abc", &why));
  EXPECT_FALSE(why.empty());

  // A plain file where the entries' folder belongs.
  ASSERT_TRUE(test_support::WriteBytes(folder_ + "sonbinder-v1", "not a folder"));
  cache::CFolderStore blocked(folder_);
  why.clear();
  EXPECT_FALSE(blocked.Store(KeyNumber(1), "abc", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(blocked.Fetch(KeyNumber(1), &entry, &why), cache::FetchResult::kMissing);
}

TEST_F(FolderStoreTest, ConcurrentWritersAndReadersNeverSeeAPartEntry) {
  constexpr int kKeys = 4;
  std::vector<std::string> entries;
  for (int k = 0; k < kKeys; ++k)
    entries.push_back(EntryOf(KeyNumber(k), std::string(200000 + k, 'a' + k)));
  std::atomic<int> bad{0};
  std::string first_reason;
  std::mutex reason_lock;
  auto fail = [&](const std::string& why) {
    std::lock_guard<std::mutex> hold(reason_lock);
    if (bad++ == 0) first_reason = why;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has a store of its own, as separate runs would.
      cache::CFolderStore store(folder_);
      for (int round = 0; round < 20; ++round) {
        const int k = (t + round) % kKeys;
        std::string why;
        if (t % 2 == 0) {
          if (!store.Store(KeyNumber(k), entries[k], &why)) fail("store: " + why);
        } else {
          std::string got;
          const cache::FetchResult result = store.Fetch(KeyNumber(k), &got, &why);
          if (result == cache::FetchResult::kFailed) fail("fetch: " + why);
          if (result == cache::FetchResult::kFound && got != entries[k]) fail("a part entry");
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bad.load(), 0) << first_reason;
  cache::CFolderStore store(folder_);
  const auto files = store.ListFiles();
  EXPECT_EQ(files.size(), static_cast<size_t>(kKeys));
  for (const auto& file : files) EXPECT_TRUE(file.named_as_entry) << file.path;
}

TEST_F(FolderStoreTest, ListingTellsEntriesFromOtherFiles) {
  cache::CFolderStore store(folder_);
  const cache::CacheKey key = KeyNumber(7);
  std::string why;
  ASSERT_TRUE(store.Store(key, EntryOf(key, "payload"), &why));
  const std::string shard = folder_ + "sonbinder-v1/" + key.Hex().substr(0, 2) + "/";
  ASSERT_TRUE(test_support::WriteBytes(shard + key.Hex() + ".abcdefgh.tmp", "half"));
  const auto files = store.ListFiles();
  ASSERT_EQ(files.size(), 2u);
  int entries = 0;
  for (const auto& file : files) {
    if (file.named_as_entry) {
      ++entries;
      EXPECT_EQ(file.name, key.Hex());
      EXPECT_EQ(file.size, cache::kEntryHeaderSize + 7);
      EXPECT_NE(file.write_time, 0u);
    }
  }
  EXPECT_EQ(entries, 1);
}

// Only an entry's own temporary name counts as one: trim removes such files
// when they are old, and nothing else that it finds in a shard.
TEST_F(FolderStoreTest, ListingTellsAnEntrysTemporaryFromOtherNames) {
  cache::CFolderStore store(folder_);
  const cache::CacheKey key = KeyNumber(7);
  const std::string hex = key.Hex();
  const std::string shard_name = hex.substr(0, 2);
  const std::string other_shard = shard_name == "00" ? "01" : "00";
  const std::string shard = folder_ + "sonbinder-v1/" + shard_name + "/";
  ASSERT_TRUE(test_support::CreateFolder(folder_ + "sonbinder-v1"));
  ASSERT_TRUE(test_support::CreateFolder(shard));
  const struct {
    std::string name;
    bool temporary;
  } cases[] = {
      {hex + ".abcdefgh.tmp", true},
      {hex + ".k3v9q0aa.tmp", true},
      {hex + ".abcdefg.tmp", false},
      {hex + ".abcdefgh.old", false},
      {hex + ".abcdefgh.tmp.x", false},
      {other_shard + hex.substr(2) + ".abcdefgh.tmp", false},
      {"notes.txt", false},
      {"a.abcdefgh.tmp", false},
  };
  for (const auto& c : cases) ASSERT_TRUE(test_support::WriteBytes(shard + c.name, "x"));
  const auto files = store.ListFiles();
  ASSERT_EQ(files.size(), sizeof(cases) / sizeof(cases[0]));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = std::find_if(files.begin(), files.end(),
                                    [&](const auto& file) { return file.name == c.name; });
    ASSERT_NE(found, files.end());
    EXPECT_EQ(found->named_as_temporary, c.temporary);
    EXPECT_FALSE(found->named_as_entry);
  }
}

}  // namespace
