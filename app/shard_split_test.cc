#include "app/shard_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A project of `short_files` sound effects (20 KB to 800 KB of WAV data)
// and `long_files` music files (5 MB to 40 MB), sizes from a fixed
// sequence so that every run of the test sees the same project.
std::vector<ShardItem> Project(int short_files, int long_files, uint32_t seed) {
  std::vector<ShardItem> items;
  auto next = [&seed](uint32_t least, uint32_t most) {
    seed = seed * 1664525u + 1013904223u;
    return least + (seed >> 8) % (most - least + 1);
  };
  char name[64];
  for (int i = 0; i < short_files; ++i) {
    std::snprintf(name, sizeof(name), "se\\s%04d.wav", i);
    items.push_back({name, 30, next(20000, 800000)});
  }
  for (int i = 0; i < long_files; ++i) {
    std::snprintf(name, sizeof(name), "bgm\\m%03d.wav", i);
    items.push_back({name, 60, next(5000000, 40000000)});
  }
  return items;
}

// The slowest shard against the best a split can do: the even share, or
// the longest file where that is longer.
double Balance(const std::vector<ShardItem>& items, const std::vector<uint64_t>& loads) {
  uint64_t total = 0;
  uint64_t longest = 0;
  for (const ShardItem& item : items) {
    total += item.weight;
    longest = std::max(longest, item.weight);
  }
  const double best = std::max(static_cast<double>(total) / static_cast<double>(loads.size()),
                               static_cast<double>(longest));
  return static_cast<double>(*std::max_element(loads.begin(), loads.end())) / best;
}

TEST(ShardSplitTest, OneShardTakesEverythingAndNoShardIsOutOfRange) {
  const std::vector<ShardItem> items = Project(30, 3, 7);
  EXPECT_EQ(SplitIntoShards(items, 1), std::vector<int>(items.size(), 0));
  for (int count : {2, 3, 5, 40}) {
    for (int shard : SplitIntoShards(items, count)) {
      EXPECT_GE(shard, 0);
      EXPECT_LT(shard, count);
    }
  }
  EXPECT_TRUE(SplitIntoShards({}, 3).empty());
}

// Every agent lists the files in its own order: the split is the same.
TEST(ShardSplitTest, TheSplitDoesNotDependOnTheOrderOfTheList) {
  const std::vector<ShardItem> items = Project(80, 8, 11);
  const std::vector<int> split = SplitIntoShards(items, 3);
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = (i * 37) % order.size();
  std::vector<ShardItem> shuffled;
  for (size_t i : order) shuffled.push_back(items[i]);
  std::reverse(shuffled.begin(), shuffled.end());
  const std::vector<int> again = SplitIntoShards(shuffled, 3);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    const size_t original = order[order.size() - 1 - i];
    EXPECT_EQ(again[i], split[original]) << shuffled[i].name;
  }
}

// By work, not by count: the shards' WAV data is within a few percent of
// the even share, with one long music file or many.
TEST(ShardSplitTest, TheSharesAreBalancedByTheSizeOfTheirData) {
  struct Case {
    int short_files, long_files;
    double most;  // slowest shard / the best possible
  };
  const Case cases[] = {
      {200, 20, 1.05}, {60, 6, 1.08}, {1000, 0, 1.02}, {40, 0, 1.10}, {24, 3, 1.25},
  };
  for (const Case& c : cases) {
    for (int count : {2, 3, 4}) {
      SCOPED_TRACE(std::to_string(c.short_files) + " + " + std::to_string(c.long_files) +
                   " files in " + std::to_string(count));
      const std::vector<ShardItem> items = Project(c.short_files, c.long_files, 3);
      const std::vector<int> split = SplitIntoShards(items, count);
      EXPECT_LE(Balance(items, ShardLoads(items, split, count)), c.most);
    }
  }
  // Split by count, one music file among short ones would make its shard
  // the slowest; here it is alone in its shard.
  std::vector<ShardItem> one_long = Project(30, 0, 5);
  one_long.push_back({"bgm\\theme.wav", 60, 6000000});
  const std::vector<int> split = SplitIntoShards(one_long, 3);
  EXPECT_EQ(std::count(split.begin(), split.end(), split.back()), 1);
}

// The files larger than a shard's share go longest first into the lightest
// shard, ties by name.
TEST(ShardSplitTest, LongFilesGoLongestFirstIntoTheLightestShard) {
  const std::vector<ShardItem> items = {
      {"b.wav", 0, 900}, {"a.wav", 0, 900}, {"c.wav", 0, 500}, {"d.wav", 0, 400}};
  EXPECT_EQ(SplitIntoShards(items, 2), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(SplitIntoShards(items, 3), (std::vector<int>{1, 0, 2, 2}));
}

// Adding a file moves only the few files at the cuts between the shards.
TEST(ShardSplitTest, AddingAFileMovesFewOthers) {
  struct Case {
    int short_files, long_files, count;
  };
  const Case cases[] = {{200, 20, 3}, {60, 6, 3}, {1000, 0, 4}, {200, 20, 8}};
  for (const Case& c : cases) {
    const std::vector<ShardItem> items = Project(c.short_files, c.long_files, 9);
    const std::vector<int> before = SplitIntoShards(items, c.count);
    int most_moved = 0;
    for (int added = 0; added < 20; ++added) {
      std::vector<ShardItem> more = items;
      // A new sound effect, named among the others.
      more.push_back({items[static_cast<size_t>(added * 7) % items.size()].name + "x", 30,
                      20000u + 39000u * static_cast<uint32_t>(added)});
      const std::vector<int> after = SplitIntoShards(more, c.count);
      int moved = 0;
      for (size_t i = 0; i < items.size(); ++i) moved += before[i] != after[i] ? 1 : 0;
      most_moved = std::max(most_moved, moved);
    }
    SCOPED_TRACE(std::to_string(c.short_files) + " + " + std::to_string(c.long_files) +
                 " files in " + std::to_string(c.count));
    EXPECT_LE(most_moved, 2 * (c.count - 1));
  }
}

}  // namespace
