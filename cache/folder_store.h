#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_store.h"

namespace cache {

// Entries as files under a folder (local, or a share that many machines
// use at once). An entry is written to a temporary file beside its place
// and renamed into place when complete, so a reader finds the whole entry
// or none; two writers of one key leave one of their (equal) entries. A
// fetched entry's modification time is set to now: it marks the entry used.
class CFolderStore final : public CCacheStore {
 public:
  // `folder`: the location, with or without a separator at its end.
  explicit CFolderStore(const std::string& folder);

  FetchResult Fetch(const CacheKey& key, std::string* entry, std::string* why) override;
  bool Store(const CacheKey& key, const std::string& entry, std::string* why) override;
  // The location as given, without anything that reads as credentials.
  std::string Describe() const override;

  // The file of `key`'s entry.
  std::string PathOf(const CacheKey& key) const;

  // One file found under the entries' folder: an entry's place by its name
  // (64 hex digits in the folder of its first two), or something else.
  struct FoundFile {
    std::string path;
    std::string name;
    uint64_t size = 0;
    uint64_t write_time = 0;  // Windows file time
    bool named_as_entry = false;
    // Named as the temporary of an entry being written: the entry's name,
    // a dot, eight letters and digits, ".tmp".
    bool named_as_temporary = false;
  };
  // Every file in the 256 shard folders, in shard and name order. A top or
  // shard folder that is a link is not entered: what lies behind it is not
  // the cache's.
  std::vector<FoundFile> ListFiles() const;

 private:
  std::string location_;  // as given
  std::string folder_;    // ends with a separator
};

}  // namespace cache
