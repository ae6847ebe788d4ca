#include "cache/http_store.h"

#include "cache/cache_entry.h"

namespace cache {
namespace {

std::string DescribeOutcome(platform::HttpOutcome outcome, const std::string& error) {
  switch (outcome) {
    case platform::HttpOutcome::kNotConnected:
      return "cannot connect: " + error;
    case platform::HttpOutcome::kTimedOut:
      return "no answer in time: " + error;
    default:
      return error;
  }
}

}  // namespace

CHttpStore::CHttpStore(const std::string& prefix, const platform::HttpTimeouts& timeouts)
    : prefix_(prefix), timeouts_(timeouts) {
  if (prefix_.empty() || prefix_.back() != '/') prefix_ += '/';
}

CHttpStore::~CHttpStore() = default;

std::unique_ptr<platform::HttpConnection> CHttpStore::TakeConnection() {
  {
    platform::ScopedLock hold(lock_);
    if (!idle_.empty()) {
      std::unique_ptr<platform::HttpConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return std::unique_ptr<platform::HttpConnection>(
      new platform::HttpConnection(timeouts_, &cancelled_));
}

void CHttpStore::GiveBack(std::unique_ptr<platform::HttpConnection> connection) {
  platform::ScopedLock hold(lock_);
  idle_.push_back(std::move(connection));
}

FetchResult CHttpStore::Fetch(const CacheKey& key, std::string* entry, std::string* why) {
  std::unique_ptr<platform::HttpConnection> connection = TakeConnection();
  int status = 0;
  std::string error;
  bool cut = false;
  const platform::HttpOutcome outcome =
      connection->Get(UrlOf(key), &status, entry, &error, MostEntrySizeOf(key), &cut);
  // A transfer ended early leaves its connection unusable.
  if (!cut) GiveBack(std::move(connection));
  if (outcome != platform::HttpOutcome::kAnswered) {
    *why = DescribeOutcome(outcome, error);
    return FetchResult::kFailed;
  }
  if (status == 200) return cut ? FetchResult::kOversized : FetchResult::kFound;
  entry->clear();
  if (status == 404) return FetchResult::kMissing;
  *why = "GET answered " + std::to_string(status);
  return FetchResult::kFailed;
}

bool CHttpStore::Store(const CacheKey& key, const std::string& entry, std::string* why) {
  std::unique_ptr<platform::HttpConnection> connection = TakeConnection();
  int status = 0;
  std::string error;
  const platform::HttpOutcome outcome =
      connection->Put(UrlOf(key), entry.data(), entry.size(), &status, &error);
  GiveBack(std::move(connection));
  if (outcome != platform::HttpOutcome::kAnswered) {
    *why = DescribeOutcome(outcome, error);
    return false;
  }
  if (status >= 200 && status < 300) return true;
  *why = "PUT answered " + std::to_string(status);
  return false;
}

}  // namespace cache
