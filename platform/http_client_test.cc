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
      // A scheme in any case, a mistyped one, none at all: whatever else is
      // wrong with the location, what reads as credentials is not shown.
      {"HTTPS://ci:t0ken@cache.example/sb/", "HTTPS://cache.example/sb/"},
      {"Http://ci:t0ken@host:8080/a", "Http://host:8080/a"},
      {"htps://ci:t0ken@cache.example/", "htps://cache.example/"},
      {"ci:t0ken@cache.example/sb/", "cache.example/sb/"},
      {"/home/me/htps:/ci:t0ken@cache.example/", "/home/me/htps:/cache.example/"},
      {"D:\\sound cache\\ci:t0ken@host", "D:\\sound cache\\host"},
      {"C:\\cache@work", "C:\\cache@work"},  // no user information
      {"C:x@y", "C:x@y"},                    // a drive letter is no user name
      {"/mnt/a@b/c", "/mnt/a@b/c"},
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
  // The scheme is case-insensitive.
  ASSERT_TRUE(platform::SplitUrl("HTTPS://ci:t0ken@cache.example/sb/", &parts));
  EXPECT_TRUE(parts.secure);
  EXPECT_EQ(parts.password, "t0ken");
  EXPECT_EQ(parts.port, 443);
  ASSERT_TRUE(platform::SplitUrl("hTtP://host/", &parts));
  EXPECT_FALSE(parts.secure);
  struct Scheme {
    const char* text;
    bool http;
    const char* lowered;
  };
  const Scheme schemes[] = {
      {"HTTPS://h/X", true, "https://h/X"}, {"Http://h/", true, "http://h/"},
      {"http://h/", true, "http://h/"},     {"htps://h/", false, "htps://h/"},
      {"HTTP:/h/", false, "HTTP:/h/"},      {"/mnt/http://", false, "/mnt/http://"},
  };
  for (const Scheme& s : schemes) {
    EXPECT_EQ(platform::IsHttpUrl(s.text), s.http) << s.text;
    if (s.http) {
      EXPECT_EQ(platform::WithLowerCaseScheme(s.text), s.lowered) << s.text;
    }
  }
  for (const char* bad : {"ftp://host/", "http://", "http://host:0/", "http://host:99999/",
                          "http://host:12a/", "http://:80/"}) {
    EXPECT_FALSE(platform::SplitUrl(bad, &parts)) << bad;
  }
}

}  // namespace
