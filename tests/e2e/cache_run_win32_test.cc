// The Windows build's whole run against nginx through WinHTTP (under Wine,
// which runs the Linux nginx for the test).
#include <gtest/gtest.h>

#include <string>

#include "testing/nginx_server.h"
#include "tests/e2e/cache_run_support.h"

namespace {

TEST(CacheRunWinHttpTest, AFreshCopyTakesEveryFileFromNginx) {
  http_test::Nginx nginx;
  std::string not_started;
  if (!nginx.Start(&not_started)) GTEST_SKIP() << not_started;
  test_support::TempFolder dir;
  cache_run::Fixture fixture(dir.path());
  const cache_run::Outcome reference = fixture.RunCopy({});
  ASSERT_EQ(reference.run.exit_code, 0) << reference.run.out << reference.run.err;
  const cache_run::Outcome fill = fixture.RunCopy({"--verbose", "--cache", nginx.Url()});
  EXPECT_EQ(cache_run::CacheCounts(fill), "0 hits, 8 misses, 8 stores, 0 errors") << fill.run.err;
  cache_run::ExpectSameRun(fixture.RunCopy({"--cache", nginx.Url()}), reference);
  EXPECT_EQ(cache_run::CacheCounts(fixture.RunCopy({"--verbose", "--cache", nginx.Url()})),
            "8 hits, 0 misses, 0 stores, 0 errors");
  // A stopped server: one line, then the run as without the cache.
  nginx.Stop();
  const cache_run::Outcome stopped = fixture.RunCopy({"--cache", nginx.Url()});
  const std::string& err = stopped.run.err;
  const std::string first_line = err.substr(0, err.find('\n') + 1);
  EXPECT_NE(first_line.find("files are encoded locally"), std::string::npos) << err;
  cache_run::ExpectSameRun(stopped, reference, first_line);
}

}  // namespace
