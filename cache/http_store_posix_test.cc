#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"
#include "cache/http_store.h"
#include "cache/http_test_servers_posix.h"
#include "platform/http_client.h"
#include "testing/test_support.h"

namespace {

cache::CacheKey KeyNumber(int n) { return cache_test::KeyOfText("http key " + std::to_string(n)); }

using cache_test::EntryOf;

class HttpStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(nginx_.Start()) << "nginx (tools/setup.sh installs it)"; }
  http_test::Nginx nginx_;
};

TEST_F(HttpStoreTest, PutThenGetFromNginxInTheEntryLayout) {
  cache::CHttpStore store(nginx_.Url());
  const cache::CacheKey key = KeyNumber(1);
  const std::string entry = EntryOf(key, std::string(300000, 'v'));
  std::string got;
  std::string why;
  EXPECT_EQ(store.Fetch(key, &got, &why), cache::FetchResult::kMissing) << why;
  ASSERT_TRUE(store.Store(key, entry, &why)) << why;
  EXPECT_EQ(test_support::ReadBytes(nginx_.Root() + cache::EntryPathOf(key)), entry);
  EXPECT_EQ(store.Fetch(key, &got, &why), cache::FetchResult::kFound) << why;
  EXPECT_EQ(got, entry);
}

TEST_F(HttpStoreTest, ConnectionsAreKeptOpenAndReused) {
  cache::CHttpStore store(nginx_.Url() + "team");  // a prefix without its '/'
  std::string why;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(store.Store(KeyNumber(i), EntryOf(KeyNumber(i), "x"), &why)) << why;
    std::string got;
    ASSERT_EQ(store.Fetch(KeyNumber(i), &got, &why), cache::FetchResult::kFound) << why;
  }
  EXPECT_TRUE(test_support::Exists(nginx_.Root() + "team/" + cache::EntryPathOf(KeyNumber(3))));
  // Twenty requests from one thread went over one connection. nginx logs
  // a request after its answer: the log is complete once it has stopped.
  nginx_.Stop();
  std::istringstream log(nginx_.AccessLog());
  std::set<std::string> connections;
  int requests = 0;
  for (std::string connection, method, status; log >> connection >> method >> status;) {
    connections.insert(connection);
    ++requests;
  }
  EXPECT_EQ(requests, 20);
  EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpStoreTest, ThreadsFetchInParallel) {
  cache::CHttpStore store(nginx_.Url());
  std::string why;
  for (int i = 0; i < 16; ++i)
    ASSERT_TRUE(store.Store(KeyNumber(i), EntryOf(KeyNumber(i), std::to_string(i)), &why));
  std::vector<std::thread> threads;
  std::vector<int> found(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 16; ++i) {
        std::string got;
        std::string reason;
        if (store.Fetch(KeyNumber(i), &got, &reason) == cache::FetchResult::kFound &&
            got == EntryOf(KeyNumber(i), std::to_string(i))) {
          ++found[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : found) EXPECT_EQ(count, 16);
}

TEST_F(HttpStoreTest, CredentialsInTheUrlAreNeverShown) {
  const std::string url = "http://builder:s3cr3t@127.0.0.1:" + std::to_string(nginx_.Port()) + "/";
  cache::CHttpStore store(url);
  EXPECT_EQ(store.Describe().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(store.Describe().find("builder"), std::string::npos);
  std::string why;
  ASSERT_TRUE(store.Store(KeyNumber(1), EntryOf(KeyNumber(1), "x"), &why)) << why;
  nginx_.Stop();
  std::string got;
  EXPECT_EQ(store.Fetch(KeyNumber(1), &got, &why), cache::FetchResult::kFailed);
  EXPECT_EQ(why.find("s3cr3t"), std::string::npos) << why;
}

TEST(HttpStoreFaultTest, EveryFaultIsAFailureWithAReason) {
  struct Case {
    http_test::FaultServer::Fault fault;
    const char* reason;
  };
  const Case cases[] = {
      {http_test::FaultServer::Fault::kNeverAnswers, "no answer in time"},
      {http_test::FaultServer::Fault::kClosesAtOnce, ""},
      {http_test::FaultServer::Fault::kAnswers500, "answered 500"},
  };
  platform::HttpTimeouts quick;
  quick.request_milliseconds = 1000;
  for (const Case& c : cases) {
    http_test::FaultServer server(c.fault);
    ASSERT_TRUE(server.Start());
    cache::CHttpStore store(server.Url(), quick);
    std::string got;
    std::string why;
    EXPECT_EQ(store.Fetch(KeyNumber(1), &got, &why), cache::FetchResult::kFailed);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_FALSE(why.empty());
    why.clear();
    EXPECT_FALSE(store.Store(KeyNumber(1), "entry", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_GE(server.Accepted(), 1);
  }
}

TEST(HttpStoreFaultTest, NothingListeningIsNotConnected) {
  const int port = http_test::FreePort();
  cache::CHttpStore store("http://127.0.0.1:" + std::to_string(port) + "/");
  std::string got;
  std::string why;
  EXPECT_EQ(store.Fetch(KeyNumber(1), &got, &why), cache::FetchResult::kFailed);
  EXPECT_NE(why.find("cannot connect"), std::string::npos) << why;
}

// Waits up to 10 s for the fault server to end its `n`th answer.
bool WaitForBodies(const http_test::FaultServer& server, int n) {
  for (int i = 0; i < 1000 && server.BodiesEnded() < n; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return server.BodiesEnded() >= n;
}

// A GET whose body is longer than its bound stops early: announced, before
// any of it is read; not announced, at the write of libcurl's that would
// pass the bound (one of at most 16 KiB, CURL_MAX_WRITE_SIZE). Nothing of
// it is kept and the fetch is cut; a body of exactly the bound is taken
// whole, in no more memory than the bound.
TEST(HttpBodyBoundTest, ABodyPastItsBoundIsCutEarly) {
  constexpr uint64_t kBound = 100000;   // no power of two: a string grows past it
  constexpr size_t kCurlWrite = 16384;  // the most libcurl hands a write at once
  constexpr size_t kHuge = 64u << 20;   // far more than the sockets buffer
  struct Case {
    const char* what;
    size_t bytes;
    bool announced;
    size_t chunk_bytes;  // what the server sends at once
    bool cut;
  } cases[] = {
      {"announced, at the bound", kBound, true, 65536, false},
      {"announced, a byte past it", kBound + 1, true, 65536, true},
      {"announced, far past it", kHuge, true, 65536, true},
      {"chunked, at the bound", kBound, false, 4000, false},
      {"chunked, a byte past it", kBound + 1, false, 4000, true},
      {"chunked, one write past it", kBound + kCurlWrite, false, kCurlWrite, true},
      {"chunked, far past it", kHuge, false, 65536, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http_test::FaultServer server(http_test::FaultServer::Fault::kLongBody);
    server.SetBody(c.bytes, c.announced, c.chunk_bytes);
    ASSERT_TRUE(server.Start());
    platform::HttpConnection connection;
    int status = 0;
    std::string body;
    std::string error;
    bool cut = false;
    EXPECT_EQ(connection.Get(server.Url() + "entry", &status, &body, &error, kBound, &cut),
              platform::HttpOutcome::kAnswered)
        << error;
    EXPECT_EQ(status, 200);
    EXPECT_EQ(cut, c.cut);
    if (c.cut) {
      EXPECT_TRUE(body.empty());
    } else {
      EXPECT_EQ(body, std::string(c.bytes, 'x'));
      EXPECT_LE(body.capacity(), kBound);
    }
    ASSERT_TRUE(WaitForBodies(server, 1));
    if (c.bytes == kHuge) {
      // What the sockets took before the client stopped, not the body.
      EXPECT_LT(server.BodyBytesSent(), kHuge / 4);
    }
  }
}

// Through the store: an entry longer than any entry of its WAV file can be
// is cut (the cache takes it as a miss and an error), and the store goes
// on with a new connection.
TEST(HttpBodyBoundTest, AnEntryPastItsBoundIsOversized) {
  http_test::FaultServer server(http_test::FaultServer::Fault::kLongBody);
  server.SetBody(64u << 20, false);
  ASSERT_TRUE(server.Start());
  cache::CacheKey key = KeyNumber(1);
  key.source_size = 1000;
  ASSERT_LT(cache::MostEntrySizeOf(key), 1u << 20);
  cache::CHttpStore store(server.Url());
  for (int fetch = 1; fetch <= 2; ++fetch) {
    SCOPED_TRACE(fetch);
    std::string got;
    std::string why;
    EXPECT_EQ(store.Fetch(key, &got, &why), cache::FetchResult::kOversized) << why;
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(WaitForBodies(server, fetch));
    EXPECT_LT(server.BodyBytesSent(), 16u << 20);
  }
  EXPECT_EQ(server.Accepted(), 2);
}

}  // namespace

namespace {

TEST(HttpStoreTlsTest, ATlsErrorIsAFailure) {
  // nginx answers plain HTTP where the client expects TLS.
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  cache::CHttpStore store("https://127.0.0.1:" + std::to_string(nginx.Port()) + "/");
  std::string got;
  std::string why;
  EXPECT_EQ(store.Fetch(KeyNumber(1), &got, &why), cache::FetchResult::kFailed);
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(store.Store(KeyNumber(1), "entry", &why));
}

}  // namespace
