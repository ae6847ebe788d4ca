// Which store a location opens, and the notice for credentials that would
// travel unencrypted.
#include "cache/cache_store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CacheStoreTest, CredentialsOverPlainHttpAreNoticedWithoutShowingThem) {
  const struct {
    const char* location;
    const char* notice;  // empty: none
  } cases[] = {
      {"http://builder:s3cr3t@cache.example/team/",
       "sonbinder: cache http://cache.example/team/: the user name and password go unencrypted "
       "over plain http; use an https:// URL to keep them private\n"},
      {"http://builder@cache.example:8080/",
       "sonbinder: cache http://cache.example:8080/: the user name and password go unencrypted "
       "over plain http; use an https:// URL to keep them private\n"},
      {"https://builder:s3cr3t@cache.example/", ""},
      {"http://cache.example/", ""},
      {"some/folder", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    std::string why;
    std::string notice = "left from before";
    EXPECT_NE(cache::OpenCacheStore(c.location, &why, &notice), nullptr) << why;
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(notice.find("s3cr3t"), std::string::npos);
  }
}

}  // namespace
