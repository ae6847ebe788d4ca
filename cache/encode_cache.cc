#include "cache/encode_cache.h"

#include <new>

#include "cache/cache_entry.h"
#include "cache/ogg_check.h"

namespace cache {

CEncodeCache::CEncodeCache() = default;

CEncodeCache::~CEncodeCache() { Finish(); }

void CEncodeCache::Start(std::unique_ptr<CCacheStore> store, bool read_only,
                         const KeyContext& context, Warn warn) {
  store_ = std::move(store);
  context_ = context;
  warn_ = std::move(warn);
  read_only_ = read_only;
  used_ = true;
  shown_location_ = store_ != nullptr ? store_->Describe() : std::string();
  platform::ScopedLock hold(lock_);
  reading_ = store_ != nullptr;
  storing_ = reading_ && !read_only_;
  if (storing_ && !sender_.Start(&CEncodeCache::ThreadMain, this)) storing_ = false;
}

void CEncodeCache::Refuse(const std::string& location, const std::string& why, Warn warn) {
  used_ = true;
  if (warn) {
    warn("sonbinder: cache " + location + ": " + why +
         "; the cache is off for this run, files are encoded locally\n");
  }
}

void CEncodeCache::TurnOff(bool everything, const std::string& why) {
  const bool was_on = everything ? reading_ : storing_;
  if (everything) reading_ = false;
  storing_ = false;
  if (!was_on) return;
  if (everything) {
    waiting_lines_.push_back("sonbinder: cache " + shown_location_ + ": " + why +
                             "; the cache is off for this run, files are encoded locally\n");
  } else {
    waiting_lines_.push_back("sonbinder: cache " + shown_location_ + ": " + why +
                             "; nothing more is stored in this run\n");
  }
}

void CEncodeCache::ShowWarnings() {
  std::vector<std::string> lines;
  {
    platform::ScopedLock hold(lock_);
    if (waiting_lines_.empty()) return;
    lines.swap(waiting_lines_);
  }
  if (!warn_) return;
  for (const std::string& line : lines) warn_(line);
}

bool CEncodeCache::KeyOf(const uint8_t* image, size_t size, int32_t ratio, CacheKey* key) {
  {
    platform::ScopedLock hold(lock_);
    if (!reading_ || finishing_) return false;
  }
  return MakeCacheKey(context_, image, size, ratio, key);
}

bool CEncodeCache::KeyOf(uint64_t size, const ReadRange& read, int32_t ratio, CacheKey* key) {
  {
    platform::ScopedLock hold(lock_);
    if (!reading_ || finishing_) return false;
  }
  return MakeCacheKey(context_, size, read, ratio, key);
}

bool CEncodeCache::Lookup(int row, const CacheKey& key, std::string* ogg) {
  {
    platform::ScopedLock hold(lock_);
    if (!reading_ || finishing_) return false;
  }
  if (store_only_) {
    platform::ScopedLock hold(lock_);
    ++counts_[row].misses;
    return false;
  }
  std::string entry;
  std::string why;
  const FetchResult result = store_->Fetch(key, &entry, &why);
  // An entry whose header holds is still checked as the Ogg Vorbis file of
  // this WAV file before it is used: its writer is trusted, not its bytes.
  std::string bad;
  if (result == FetchResult::kOversized) {
    bad = "larger than any entry of its WAV file can be";
  } else if (result == FetchResult::kFound) {
    const EntryCheck check =
        CheckEntry(reinterpret_cast<const uint8_t*>(entry.data()), entry.size(), &key);
    if (check != EntryCheck::kValid) {
      bad = DescribeEntryCheck(check);
    } else {
      const OggCheck ogg_check =
          CheckHitPayload(key, reinterpret_cast<const uint8_t*>(entry.data()) + kEntryHeaderSize,
                          entry.size() - kEntryHeaderSize);
      if (ogg_check != OggCheck::kValid) {
        bad = std::string("an entry whose payload is ") + DescribeOggCheck(ogg_check);
      }
    }
  }
  platform::ScopedLock hold(lock_);
  Counts& counts = counts_[row];
  if (result == FetchResult::kFailed) {
    ++counts.errors;
    ++counts.misses;
    TurnOff(true, why);
    return false;
  }
  if (result == FetchResult::kMissing) {
    ++counts.misses;
    return false;
  }
  if (!bad.empty()) {
    ++counts.errors;
    ++counts.misses;
    if (!corrupt_told_) {
      corrupt_told_ = true;
      waiting_lines_.push_back("sonbinder: cache " + shown_location_ + ": the entry " + key.Hex() +
                               " is " + bad +
                               (storing_ ? "; the file is encoded and the entry replaced\n"
                                         : "; the file is encoded locally\n"));
    }
    return false;
  }
  try {
    ogg->assign(entry, kEntryHeaderSize, std::string::npos);
  } catch (const std::bad_alloc&) {
    ++counts.misses;
    return false;
  }
  ++counts.hits;
  return true;
}

void CEncodeCache::QueueStore(int row, const CacheKey& key, const uint8_t* ogg, size_t size) {
  {
    platform::ScopedLock hold(lock_);
    if (!storing_ || finishing_) return;
  }
  Pending pending;
  pending.row = row;
  pending.key = key;
  if (!MakeEntry(key, ogg, size, &pending.entry)) return;
  platform::ScopedLock hold(lock_);
  while (storing_ && !finishing_ && !queue_.empty() &&
         (queue_.size() >= kQueueEntries || queued_bytes_ + pending.entry.size() > kQueueBytes)) {
    changed_.WaitFor(lock_, 100);
  }
  if (!storing_ || finishing_) return;
  try {
    queued_bytes_ += pending.entry.size();
    queue_.push_back(std::move(pending));
  } catch (const std::bad_alloc&) {
    queued_bytes_ -= pending.entry.size();
    return;
  }
  changed_.WakeAll();
}

void CEncodeCache::ThreadMain(void* argument) {
  static_cast<CEncodeCache*>(argument)->SendStores();
}

void CEncodeCache::SendStores() {
  for (;;) {
    Pending pending;
    {
      platform::ScopedLock hold(lock_);
      while (queue_.empty() && storing_ && !finishing_) changed_.WaitFor(lock_, 1000);
      if (queue_.empty() || !storing_) {
        queue_.clear();
        queued_bytes_ = 0;
        changed_.WakeAll();
        return;
      }
      pending = std::move(queue_.front());
      queue_.pop_front();
      queued_bytes_ -= pending.entry.size();
      sending_ = true;
      changed_.WakeAll();
    }
    std::string why;
    const bool stored = store_->Store(pending.key, pending.entry, &why);
    platform::ScopedLock hold(lock_);
    sending_ = false;
    Counts& counts = counts_[pending.row];
    if (stored) {
      ++counts.stores;
    } else if (abandoned_) {
      storing_ = false;
    } else {
      ++counts.errors;
      TurnOff(false, "storing failed: " + why);
    }
    changed_.WakeAll();
  }
}

bool CEncodeCache::WaitForStores(int milliseconds) {
  platform::ScopedLock hold(lock_);
  const auto drained = [this]()
                           REQUIRES(lock_) { return !storing_ || (queue_.empty() && !sending_); };
  if (!drained()) changed_.WaitFor(lock_, milliseconds);
  return drained();
}

void CEncodeCache::Finish() {
  {
    platform::ScopedLock hold(lock_);
    finishing_ = true;
    changed_.WakeAll();
  }
  // The sender sends what is queued, then ends.
  sender_.Join();
  ShowWarnings();
}

void CEncodeCache::Abandon() {
  {
    platform::ScopedLock hold(lock_);
    queue_.clear();
    queued_bytes_ = 0;
    abandoned_ = true;
  }
  if (store_ != nullptr) store_->Cancel();
  Finish();
}

bool CEncodeCache::IsStoring() {
  platform::ScopedLock hold(lock_);
  return storing_ && !finishing_;
}

CEncodeCache::Counts CEncodeCache::GetCounts(int row) {
  platform::ScopedLock hold(lock_);
  auto found = counts_.find(row);
  return found == counts_.end() ? Counts() : found->second;
}

}  // namespace cache
