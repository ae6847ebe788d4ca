#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_store.h"
#include "platform/http_client.h"
#include "platform/threads.h"

namespace cache {

// Entries on an HTTP server under a URL prefix: GET reads one (404: there
// is none), PUT writes one (a WebDAV server such as nginx with
// "dav_methods PUT; create_full_put_path on;"). Connections are kept open
// and reused: each call takes an idle one, or makes one, and gives it back.
class CHttpStore final : public CCacheStore {
 public:
  // `prefix`: the location URL, with or without a '/' at its end.
  explicit CHttpStore(const std::string& prefix,
                      const platform::HttpTimeouts& timeouts = platform::HttpTimeouts());
  ~CHttpStore() override;

  FetchResult Fetch(const CacheKey& key, std::string* entry, std::string* why) override;
  bool Store(const CacheKey& key, const std::string& entry, std::string* why) override;
  void Cancel() override { cancelled_ = true; }
  std::string Describe() const override { return platform::RedactUrl(prefix_); }

  std::string UrlOf(const CacheKey& key) const { return prefix_ + EntryPathOf(key); }

 private:
  std::unique_ptr<platform::HttpConnection> TakeConnection();
  void GiveBack(std::unique_ptr<platform::HttpConnection> connection);

  std::string prefix_;  // ends with '/'
  platform::HttpTimeouts timeouts_;
  std::atomic<bool> cancelled_{false};  // read by the connections' transfers
  platform::Lock lock_;
  std::vector<std::unique_ptr<platform::HttpConnection>> idle_;  // guarded by lock_
};

}  // namespace cache
