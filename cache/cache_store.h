#pragma once

#include <memory>
#include <string>

#include "cache/cache_key.h"

// Where cache entries live: a folder or an HTTP server. A store moves whole
// entries (cache_entry.h) and checks nothing in them: its caller does.
// Fetch and Store may be called from several threads at once.
namespace cache {

enum class FetchResult {
  kFound,      // *entry holds the stored bytes
  kMissing,    // no entry of that key
  kOversized,  // what is stored is larger than MostEntrySizeOf(key): not read whole, *entry empty
  kFailed,     // the store could not be asked; *why says why
};

class CCacheStore {
 public:
  virtual ~CCacheStore() = default;
  // Reads the entry of `key` into *entry and marks it used (for trimming
  // the least recently used ones). Never holds more than
  // MostEntrySizeOf(key) bytes of it: a larger one is kOversized.
  virtual FetchResult Fetch(const CacheKey& key, std::string* entry, std::string* why) = 0;
  // Stores `entry` under `key`, replacing one there. Readers never see a
  // part of it. False, with *why, when it could not be stored.
  virtual bool Store(const CacheKey& key, const std::string& entry, std::string* why) = 0;
  // Any thread: ends a Fetch or Store in progress as soon as it can (it
  // fails), and every later one at once. For a run that is interrupted.
  virtual void Cancel() {}
  // The location as it may be shown: a URL without its credentials.
  virtual std::string Describe() const = 0;
};

// The store of `location`: an "http://" or "https://" URL prefix, or
// otherwise a folder (CP932 path, as the program holds paths). Null, with
// *why, when the location cannot be used at all. *notice, when given, is
// set to a line for the user (ending in '\n') when the store is usable but
// unsafe: a URL whose user name and password would travel unencrypted
// (platform::SendsCredentialsInTheClear); otherwise emptied.
std::unique_ptr<CCacheStore> OpenCacheStore(const std::string& location, std::string* why,
                                            std::string* notice = nullptr);

// True when `location` names an HTTP server rather than a folder.
bool IsHttpLocation(const std::string& location);

}  // namespace cache
