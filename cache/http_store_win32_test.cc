#include <gtest/gtest.h>

#include <string>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"
#include "cache/http_store.h"
#include "cache/http_test_servers_win32.h"
#include "testing/test_support.h"

namespace {

cache::CacheKey KeyNumber(int n) {
  return cache_test::KeyOfText("winhttp key " + std::to_string(n));
}

using cache_test::EntryOf;

TEST(WinHttpStoreTest, PutAndGetThroughWinHttpAgainstNginx) {
  http_test::Nginx nginx;
  std::string not_started;
  // nginx runs only under Wine, from Linux's /usr/sbin.
  if (!nginx.Start(&not_started)) GTEST_SKIP() << not_started;
  const std::string url =
      "http://builder:s3cr3t@127.0.0.1:" + std::to_string(nginx.Port()) + "/team";
  cache::CHttpStore store(url);
  EXPECT_EQ(store.Describe().find("s3cr3t"), std::string::npos);
  std::string got;
  std::string why;
  for (int i = 0; i < 5; ++i) {
    const cache::CacheKey key = KeyNumber(i);
    EXPECT_EQ(store.Fetch(key, &got, &why), cache::FetchResult::kMissing) << why;
    const std::string entry = EntryOf(key, std::string(100000 + i, static_cast<char>('a' + i)));
    ASSERT_TRUE(store.Store(key, entry, &why)) << why;
    EXPECT_EQ(test_support::ReadBytes(nginx.Root() + "team/" + cache::EntryPathOf(key)), entry);
    ASSERT_EQ(store.Fetch(key, &got, &why), cache::FetchResult::kFound) << why;
    EXPECT_TRUE(got == entry);
  }
  nginx.Stop();
  // The stopped server's port stays ours, so no other test's server answers
  // on it.
  const http_test::PortHolder hold(nginx.Port());
  if (!hold.Held()) GTEST_SKIP() << "another test took port " << nginx.Port() << " at once";
  EXPECT_EQ(store.Fetch(KeyNumber(0), &got, &why), cache::FetchResult::kFailed);
  EXPECT_NE(why.find("cannot connect"), std::string::npos) << why;
  EXPECT_EQ(why.find("s3cr3t"), std::string::npos) << why;
}

// A server that answers with a redirect to another one: the answer is the
// store's failure, as with libcurl, and the other server never sees a request,
// least of all the credentials of the URL.
TEST(WinHttpStoreTest, ARedirectIsAnAnswerNotFollowedWithTheCredentials) {
  const int redirecting = http_test::FreePort();
  int other = http_test::FreePort();
  while (other == redirecting) other = http_test::FreePort();
  http_test::Nginx nginx;
  nginx.SetExtraConfig(
      "  log_format auth \"$request $http_authorization\";\n"
      "  server {\n    listen 127.0.0.1:" +
      std::to_string(redirecting) +
      ";\n    location / { return 302 http://127.0.0.1:" + std::to_string(other) +
      "$request_uri; }\n  }\n"
      "  server {\n    listen 127.0.0.1:" +
      std::to_string(other) +
      ";\n    access_log @FOLDER@other.log auth;\n    location / { return 404; }\n  }\n");
  std::string not_started;
  if (!nginx.Start(&not_started)) GTEST_SKIP() << not_started;
  cache::CHttpStore store("http://builder:s3cr3t@127.0.0.1:" + std::to_string(redirecting) +
                          "/team");
  std::string got;
  std::string why;
  EXPECT_EQ(store.Fetch(KeyNumber(0), &got, &why), cache::FetchResult::kFailed);
  EXPECT_EQ(why, "GET answered 302");
  EXPECT_FALSE(store.Store(KeyNumber(0), EntryOf(KeyNumber(0), "x"), &why));
  EXPECT_EQ(why, "PUT answered 302");
  nginx.Stop();
  EXPECT_EQ(test_support::ReadBytes(nginx.Folder() + "other.log"), "");
}

}  // namespace
