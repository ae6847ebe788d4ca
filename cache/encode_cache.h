#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache_key.h"
#include "cache/cache_store.h"
#include "platform/thread_annotations.h"
#include "platform/threads.h"

namespace cache {

// A run's use of the shared encode cache: lookups from the encoding
// threads, stores through a bounded queue that one thread of its own sends
// in the background, and what happened, per script row.
//
// The cache never breaks a run. The first failure of the store turns it
// off: a failed lookup turns the whole cache off, a failed store turns
// storing off, each with one line to `warn` that says why and that files are
// encoded locally. An entry that fails its checks is a miss (and an error);
// the file is encoded and, unless read-only, its entry replaced.
class CEncodeCache {
 public:
  // What the cache did for one row.
  struct Counts {
    int hits = 0;
    int misses = 0;
    int stores = 0;
    int errors = 0;
  };
  using Warn = std::function<void(const std::string& line)>;

  CEncodeCache();
  ~CEncodeCache();  // Finish
  CEncodeCache(const CEncodeCache&) = delete;
  CEncodeCache& operator=(const CEncodeCache&) = delete;

  // Uses `store` for this run (any store; OpenCacheStore gives the usual
  // ones), keys made under `context`. `warn` takes the line of a fault
  // (ending in a line feed). It is called only on the thread that calls
  // ShowWarnings and Finish (the program's): a fault met on an encoding
  // thread or the sender waits there, so that nothing but the program's
  // thread writes to the display.
  void Start(std::unique_ptr<CCacheStore> store, bool read_only, const KeyContext& context,
             Warn warn);
  // Before Start: look nothing up, every file is a miss (and is stored,
  // unless read-only), for a run that is to encode every file again.
  void SetStoreOnly(bool store_only) { store_only_ = store_only; }
  // Turns the cache off before it starts, with the line that says why.
  void Refuse(const std::string& location, const std::string& why, Warn warn);

  // True once Start has been called, whether the store still answers or not:
  // the summary then shows what the cache did.
  bool IsUsed() const { return used_; }
  // Any thread. True while what is queued is still stored: started, not
  // read-only, and storing not turned off by a failure.
  bool IsStoring();

  // The key of encoding `image` at `ratio`. False when the cache is off or
  // the image is not one the encoder takes.
  bool KeyOf(const uint8_t* image, size_t size, int32_t ratio, CacheKey* key);
  // The same for a WAV file of `size` bytes read through `read`, in pieces.
  bool KeyOf(uint64_t size, const ReadRange& read, int32_t ratio, CacheKey* key);
  // Any thread. True with the Ogg bytes in *ogg when the store holds a
  // valid entry of `key`; counted as a hit or a miss of `row`.
  bool Lookup(int row, const CacheKey& key, std::string* ogg);
  // Any thread. Queues the Ogg bytes of a miss to be stored under `key`,
  // unless the cache is read-only or storing is off. Waits while the queue
  // holds its most.
  void QueueStore(int row, const CacheKey& key, const uint8_t* ogg, size_t size);
  // The program's thread: waits at most `milliseconds` for every queued
  // store to be sent (or dropped, once storing is off). True when none is
  // left, so that Finish will not wait; a run waits through this, pumping
  // its events between calls, so that an interrupt still reaches it.
  bool WaitForStores(int milliseconds);
  // Waits until every queued store has been sent (or dropped, once storing
  // is off); the counts are final afterwards. Lookups and stores after it
  // are misses and nothing.
  // Then hands the lines of faults still waiting to `warn`.
  void Finish();
  // Finish for a run that was interrupted: what is queued is dropped and
  // the store being sent is cancelled (CCacheStore::Cancel), so that the
  // program ends promptly however slow the store is.
  void Abandon();
  // The program's thread: hands the lines of the faults met since the last
  // call to `warn`, in the order they were met.
  void ShowWarnings();

  Counts GetCounts(int row);

  // Most entries and bytes the store queue holds before QueueStore waits.
  static constexpr size_t kQueueEntries = 64;
  static constexpr size_t kQueueBytes = 64u << 20;

 private:
  struct Pending {
    int row;
    CacheKey key;
    std::string entry;
  };
  static void ThreadMain(void* argument);
  void SendStores();
  // Turns reading (and so everything) or only storing off; the first time,
  // keeps the line that tells why for ShowWarnings. Called with lock_ held.
  void TurnOff(bool everything, const std::string& why) REQUIRES(lock_);

  std::unique_ptr<CCacheStore> store_;
  KeyContext context_;
  Warn warn_;
  std::string shown_location_;
  bool used_ = false;
  bool read_only_ = false;
  bool store_only_ = false;

  // Shared by the encoding threads, the sender and the program's thread.
  platform::Lock lock_;
  platform::Condition changed_;  // the queue or the state changed
  bool reading_ GUARDED_BY(lock_) = false;
  bool storing_ GUARDED_BY(lock_) = false;
  bool finishing_ GUARDED_BY(lock_) = false;
  bool sending_ GUARDED_BY(lock_) = false;
  bool abandoned_ GUARDED_BY(lock_) =
      false;  // a cancelled store is no fault to tell  // the sender holds an entry it sends
  bool corrupt_told_ GUARDED_BY(lock_) = false;
  std::vector<std::string> waiting_lines_ GUARDED_BY(lock_);
  std::deque<Pending> queue_ GUARDED_BY(lock_);
  size_t queued_bytes_ GUARDED_BY(lock_) = 0;
  std::map<int, Counts> counts_ GUARDED_BY(lock_);
  // The program's thread alone: started by Start, joined by Finish.
  platform::Thread sender_;
};

}  // namespace cache
