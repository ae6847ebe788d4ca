#include "app/shard_split.h"

#include <algorithm>
#include <numeric>

namespace {

// A file is large when it holds more than 1/kLargeShareDivisor of a
// shard's even share: the runs of the others then miss the level by at most
// that much.
constexpr uint64_t kLargeShareDivisor = 8;

bool NameBefore(const ShardItem& a, const ShardItem& b) {
  if (a.name != b.name) return a.name < b.name;
  return a.ratio < b.ratio;
}

// The amounts (summing to `total`) that raise the shards of `loads` to one
// level: the lightest shards get the difference to it, the others none.
// Whole numbers; what the level leaves over goes one each to the lowest
// shards that get some.
std::vector<uint64_t> FillToOneLevel(const std::vector<uint64_t>& loads, uint64_t total) {
  const size_t count = loads.size();
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return loads[a] != loads[b] ? loads[a] < loads[b] : a < b; });
  // The m lightest shards share total with their own loads at one level; m
  // is the least for which that level does not reach the next shard's load.
  uint64_t sum = 0;
  uint64_t level = 0;
  size_t filled = count;
  for (size_t m = 1; m <= count; ++m) {
    sum += loads[order[m - 1]];
    level = (total + sum) / m;
    if (m == count || level <= loads[order[m]]) {
      filled = m;
      break;
    }
  }
  std::vector<uint64_t> amounts(count, 0);
  uint64_t given = 0;
  std::vector<size_t> raised(order.begin(), order.begin() + static_cast<long>(filled));
  std::sort(raised.begin(), raised.end());
  for (size_t shard : raised) {
    amounts[shard] = level > loads[shard] ? level - loads[shard] : 0;
    given += amounts[shard];
  }
  for (size_t shard : raised) {
    if (given >= total) break;
    ++amounts[shard];
    ++given;
  }
  return amounts;
}

}  // namespace

std::vector<int> SplitIntoShards(const std::vector<ShardItem>& items, int count) {
  if (count < 1) count = 1;
  const size_t shards = static_cast<size_t>(count);
  std::vector<int> result(items.size(), 0);
  if (count == 1 || items.empty()) return result;
  uint64_t total = 0;
  for (const ShardItem& item : items) total += item.weight;
  std::vector<size_t> large;
  std::vector<size_t> small;
  for (size_t i = 0; i < items.size(); ++i) {
    // weight > total / (count * divisor), without the division's rounding.
    const bool is_large = items[i].weight * shards * kLargeShareDivisor > total;
    (is_large ? large : small).push_back(i);
  }
  std::sort(large.begin(), large.end(), [&](size_t a, size_t b) {
    if (items[a].weight != items[b].weight) return items[a].weight > items[b].weight;
    return NameBefore(items[a], items[b]);
  });
  std::vector<uint64_t> loads(shards, 0);
  for (size_t i : large) {
    const size_t lightest =
        static_cast<size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
    result[i] = static_cast<int>(lightest);
    loads[lightest] += items[i].weight;
  }
  // The small files in name order, as one line cut into runs of the amounts
  // that fill the shards to one level: a file goes to the run its middle
  // falls in (compared at twice the scale, to stay in whole numbers).
  std::sort(small.begin(), small.end(),
            [&](size_t a, size_t b) { return NameBefore(items[a], items[b]); });
  uint64_t small_total = 0;
  for (size_t i : small) small_total += items[i].weight;
  const std::vector<uint64_t> amounts = FillToOneLevel(loads, small_total);
  uint64_t start = 0;  // of the file in the line
  size_t shard = 0;
  uint64_t cut = amounts[0];  // where the run of `shard` ends
  for (size_t i : small) {
    const uint64_t middle_twice = 2 * start + items[i].weight;
    while (shard + 1 < shards && middle_twice >= 2 * cut) cut += amounts[++shard];
    result[i] = static_cast<int>(shard);
    start += items[i].weight;
  }
  return result;
}

std::vector<uint64_t> ShardLoads(const std::vector<ShardItem>& items,
                                 const std::vector<int>& shards, int count) {
  std::vector<uint64_t> loads(static_cast<size_t>(count < 1 ? 1 : count), 0);
  for (size_t i = 0; i < items.size() && i < shards.size(); ++i) {
    if (shards[i] >= 0 && static_cast<size_t>(shards[i]) < loads.size()) {
      loads[static_cast<size_t>(shards[i])] += items[i].weight;
    }
  }
  return loads;
}
