#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a project's encoding work is split between the shards of CI jobs
// that do not talk to each other: every job computes the same split from
// the project alone (the files' names and the sizes of their WAV data), so
// each encodes its own share into the shared cache.
//
// The split balances by work, not by count: the files larger than an
// eighth of a shard's even share go first, longest first, each into the
// lightest shard (ties by name, then the lowest shard); the others are
// taken in name order and cut into contiguous runs, one a shard, that fill
// every shard up to one level. Adding a small file so shifts only the cuts
// between the runs, by its own size: it moves the few files at the cuts and
// no other. (Longest-first into the lightest for every file would move most
// files of a project whenever one is added.)

// One file of the project as the split sees it.
struct ShardItem {
  std::string name;     // the WAV file's path as the script names it (CP932 bytes)
  int32_t ratio = 0;    // its row's ratio: the same file at two ratios is two items
  uint64_t weight = 0;  // the size of its WAV data in bytes
};

// The shard (0 to count - 1) of each item, by its position in `items`.
// Depends only on the set of items, not on their order; `count` at least 1.
std::vector<int> SplitIntoShards(const std::vector<ShardItem>& items, int count);

// The shards' loads (the sum of the weights of each shard's items) of a split.
std::vector<uint64_t> ShardLoads(const std::vector<ShardItem>& items,
                                 const std::vector<int>& shards, int count);
