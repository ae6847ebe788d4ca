#include "platform/http_client.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpUrlTest, CredentialsAreTakenOut) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"https://user:token@cache.example/", "https://cache.example/"},
      {"http://user@host:8080/a/b", "http://host:8080/a/b"},
      {"http://host/a@b", "http://host/a@b"},  // an '@' in the path is not user info
      {"http://a:b@c@host/x", "http://host/x"},
      {"http://host", "http://host"},
      // A password with a delimiter not written as %2F, %3F, %23: the URL
      // cannot be used, and nothing of the password is shown.
      {"https://ci:se/cret@cache.example/team/", "https://cache.example/team/"},
      {"https://ci:se#cret@cache.example:8443/", "https://cache.example:8443/"},
      {"https://ci:se?cret@cache.example/", "https://cache.example/"},
      {"https://ci:s/e@c@cache.example/", "https://cache.example/"},
      {"/plain/folder", "/plain/folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::RedactUrl(c.url), c.shown) << c.url;
}

// One rule for both clients: credentials over plain http go in the clear.
TEST(HttpUrlTest, CredentialsInTheClearOnlyOverPlainHttp) {
  const struct {
    const char* url;
    bool clear;
  } cases[] = {
      {"http://user:token@host/", true}, {"http://user@host/", true},
      {"http://:token@host/", true},     {"https://user:token@host/", false},
      {"http://host/", false},           {"http://host/a@b", false},
  };
  for (const auto& c : cases) {
    platform::UrlParts parts;
    ASSERT_TRUE(platform::SplitUrl(c.url, &parts)) << c.url;
    EXPECT_EQ(platform::SendsCredentialsInTheClear(parts), c.clear) << c.url;
  }
}

TEST(HttpUrlTest, PartsOfAUrl) {
  platform::UrlParts parts;
  ASSERT_TRUE(platform::SplitUrl("https://ci%40studio:t%3Aok@cache.example:8443/team/", &parts));
  EXPECT_TRUE(parts.secure);
  EXPECT_EQ(parts.user, "ci@studio");
  EXPECT_EQ(parts.password, "t:ok");
  EXPECT_EQ(parts.host, "cache.example");
  EXPECT_EQ(parts.port, 8443);
  EXPECT_EQ(parts.path, "/team/");
  ASSERT_TRUE(platform::SplitUrl("http://[::1]/", &parts));
  EXPECT_EQ(parts.host, "::1");
  EXPECT_EQ(parts.port, 80);
  ASSERT_TRUE(platform::SplitUrl("http://host", &parts));
  EXPECT_EQ(parts.path, "/");
  for (const char* bad : {"ftp://host/", "http://", "http://host:0/", "http://host:99999/",
                          "http://host:12a/", "http://:80/"}) {
    EXPECT_FALSE(platform::SplitUrl(bad, &parts)) << bad;
  }
}

}  // namespace
