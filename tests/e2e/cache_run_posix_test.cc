// Whole runs with the shared encode cache: a folder and nginx, filled by one
// run and used by the next on a fresh copy of the sources, read-only, with
// damaged entries, against servers that fail, and two runs at once. Every
// run must print and write what a run without the cache does.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cache/http_test_servers_posix.h"
#include "platform/http_client.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/run_and_interrupt_posix.h"

namespace {

using namespace wave_builder;

constexpr int kFiles = 12;

std::string Name(int i) {
  char text[32];
  std::snprintf(text, sizeof(text), "v%04d.wav", i);
  return text;
}

void WriteAt(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// An "ogg" row of kFiles files in voice\ and a "wav" row of one file.
void LaySources(const std::string& root) {
  ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "voice").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "sys").c_str(), 0777), 0);
  for (int i = 1; i <= kFiles; ++i) {
    WriteAt(root + "voice/" + Name(i),
            PcmWave(kStereo16, Synthesize(kStereo16, 6000 + 100 * i, 150 + 11 * i, 0.2, i)));
  }
  WriteAt(root + "sys/s0001.wav", PcmWave(kMono8, Synthesize(kMono8, 800, 300, 0.1)));
  WriteAt(root + "Dir.hed",
          "\"#SonBinder\"\r\n\"voWA.QPK\"\r\n\"a\", 1, \"voice\\\", \"ogg\", 35, 0\r\n"
          "\"b\", 2, \"sys\\\", \"wav\", 0, 5000\r\n");
}

using Tree = std::map<std::string, std::string>;

// The file the dynamic loader takes for libcurl.so.4; empty when none.
std::string CurlLibraryPath() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return "";
  Dl_info info = {};
  void* symbol = dlsym(library, "curl_version");
  const std::string path =
      symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname
                                                                                   : "";
  dlclose(library);
  return path;
}

void Snapshot(const std::string& root, const std::string& rel, Tree* out) {
  DIR* dir = opendir((root + rel).c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    const std::string n = e->d_name;
    // The lock, and the record of the sources' file facts (this copy's own
    // file ids and change times), are no outputs.
    if (n == "." || n == ".." || n == "sonBinder.lock" || n == "sonBinder.facts") continue;
    const std::string path = root + rel + n;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Snapshot(root, rel + n + "/", out);
    } else if (n.size() < 4 || n.compare(n.size() - 4, 4, ".qpk") != 0) {
      // A volume holds the write time of every stored file: not compared.
      (*out)[rel + n] = test_support::ReadWholeFile(path);
    }
  }
  closedir(dir);
}

struct Outcome {
  test_support::ProgramRun run;
  Tree tree;
};

class CacheRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
    unsetenv("SONBINDER_CACHE");
    unsetenv("SONBINDER_CACHE_READ_ONLY");
    unsetenv("SONBINDER_CACHE_SALT");
    ASSERT_TRUE(dir_.ok());
    LaySources(dir_.Path("sources/"));
    reference_ = RunCopy({});
    ASSERT_EQ(reference_.run.exit_code, 0) << reference_.run.out << reference_.run.err;
  }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // Runs the program on a fresh copy of the sources with `options` before
  // the script's name; through `launcher` (a program and its arguments,
  // followed by the program's path) when one is given.
  Outcome RunCopy(const std::vector<std::string>& options,
                  const std::vector<std::string>& launcher = {}) {
    const std::string copy = dir_.Path("run" + std::to_string(++copies_) + "/");
    EXPECT_EQ(std::system(("cp -a '" + dir_.Path("sources/") + "' '" + copy + "'").c_str()), 0);
    std::vector<std::string> args;
    std::string program;
    if (!launcher.empty()) {
      program = launcher.front();
      args.assign(launcher.begin() + 1, launcher.end());
      args.push_back(test_support::ProgramPath());
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("Dir.hed");
    Outcome outcome;
    outcome.run = test_support::RunProgram(args, copy, program);
    Snapshot(copy, "", &outcome.tree);
    return outcome;
  }
  // The same log, messages, exit code and files as the run without a cache.
  void ExpectAsWithoutCache(const Outcome& outcome, const std::string& extra_err = "") {
    EXPECT_EQ(outcome.run.exit_code, reference_.run.exit_code);
    EXPECT_EQ(outcome.run.out, reference_.run.out);
    EXPECT_EQ(outcome.run.err, extra_err + reference_.run.err);
    EXPECT_EQ(outcome.tree.size(), reference_.tree.size());
    for (const auto& file : reference_.tree) {
      auto found = outcome.tree.find(file.first);
      ASSERT_NE(found, outcome.tree.end()) << file.first;
      EXPECT_TRUE(found->second == file.second) << file.first << " differs";
    }
  }
  // The cache's part of the voice row's summary line.
  static std::string CacheCounts(const Outcome& outcome) {
    const size_t at = outcome.run.err.find("; cache: ");
    if (at == std::string::npos) return "";
    return outcome.run.err.substr(at + 9, outcome.run.err.find('\n', at) - at - 9);
  }
  static std::string RowCounts(const Outcome& outcome) {
    const size_t at = outcome.run.err.find("row voice\\ (ogg): ");
    if (at == std::string::npos) return "";
    return outcome.run.err.substr(at + 18, outcome.run.err.find(';', at) - at - 18);
  }
  int EntriesIn(const std::string& folder) {
    int count = 0;
    Tree files;
    Snapshot(folder, "", &files);
    for (const auto& file : files) count += file.first.rfind("sonbinder-v1/", 0) == 0 ? 1 : 0;
    return count;
  }

  test_support::TempFolder dir_;
  Outcome reference_;
  int copies_ = 0;
};

TEST_F(CacheRunTest, AFreshCopyTakesEveryFileFromAFolderCache) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  ExpectAsWithoutCache(RunCopy({"--cache", cache}));
  EXPECT_EQ(EntriesIn(cache + "/"), kFiles);
  const Outcome reuse = RunCopy({"--cache", cache});
  ExpectAsWithoutCache(reuse);
  const Outcome counted = RunCopy({"--verbose", "--cache", cache});
  EXPECT_EQ(RowCounts(counted), "12 checked, 0 encoded, 12 from cache, 0 current, 12 stored")
      << counted.run.err;
  EXPECT_EQ(CacheCounts(counted), "12 hits, 0 misses, 0 stores, 0 errors");
  // The environment variable does the same; --no-cache turns it off.
  setenv("SONBINDER_CACHE", cache.c_str(), 1);
  EXPECT_EQ(CacheCounts(RunCopy({"--verbose"})), "12 hits, 0 misses, 0 stores, 0 errors");
  EXPECT_EQ(CacheCounts(RunCopy({"--verbose", "--no-cache"})), "");
  unsetenv("SONBINDER_CACHE");
  // A rebuild encodes every file again and stores it afresh.
  const Outcome rebuilt = RunCopy({"--verbose", "--rebuild", "--cache", cache});
  EXPECT_EQ(RowCounts(rebuilt), "12 checked, 12 encoded, 0 from cache, 0 current, 12 stored")
      << rebuilt.run.err;
  EXPECT_EQ(CacheCounts(rebuilt), "0 hits, 12 misses, 12 stores, 0 errors");

  // An entry's time is when a run last used it: stats names the oldest and
  // the newest, to the second.
  Tree entries;
  Snapshot(cache + "/", "", &entries);
  int64_t used = 1577836800;  // 2020-01-01 00:00:00 UTC
  for (const auto& entry : entries) {
    ASSERT_TRUE(test_support::SetModificationTime(cache + "/" + entry.first, used++, 500000000));
  }
  const std::string inspect = test_support::BinFolder() + "sonbinder-inspect";
  const test_support::ProgramRun stats =
      test_support::RunProgram({"cache", "stats", cache}, "", inspect);
  EXPECT_EQ(stats.out.rfind("entries: 12\n", 0), 0u) << stats.out;
  EXPECT_NE(stats.out.find("\nleast recently used: 2020-01-01 00:00:00 UTC\n"
                           "most recently used: 2020-01-01 00:00:11 UTC\n"),
            std::string::npos)
      << stats.out;
  const test_support::ProgramRun verify =
      test_support::RunProgram({"cache", "verify", cache}, "", inspect);
  EXPECT_EQ(verify.exit_code, 0);
  EXPECT_EQ(verify.out, "12 entries good, 0 bad\n");
  const test_support::ProgramRun trim =
      test_support::RunProgram({"cache", "trim", "--max-size", "0", cache}, "", inspect);
  EXPECT_EQ(trim.exit_code, 0) << trim.err;
  EXPECT_EQ(EntriesIn(cache + "/"), 0);
}

TEST_F(CacheRunTest, AFreshCopyTakesEveryFileFromNginx) {
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  const Outcome fill = RunCopy({"--verbose", "--cache", nginx.Url()});
  EXPECT_EQ(CacheCounts(fill), "0 hits, 12 misses, 12 stores, 0 errors") << fill.run.err;
  ExpectAsWithoutCache(RunCopy({"--cache", nginx.Url()}));
  EXPECT_EQ(CacheCounts(RunCopy({"--verbose", "--cache", nginx.Url()})),
            "12 hits, 0 misses, 0 stores, 0 errors");
  // Another salt disowns every entry.
  setenv("SONBINDER_CACHE_SALT", "poisoned", 1);
  EXPECT_EQ(CacheCounts(RunCopy({"--verbose", "--cache-read-only", "--cache", nginx.Url()})),
            "0 hits, 12 misses, 0 stores, 0 errors");
  unsetenv("SONBINDER_CACHE_SALT");
}

TEST_F(CacheRunTest, ReadOnlyStoresNothing) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  const Outcome first = RunCopy({"--verbose", "--cache-read-only", "--cache", cache});
  EXPECT_EQ(CacheCounts(first), "0 hits, 12 misses, 0 stores, 0 errors");
  setenv("SONBINDER_CACHE_READ_ONLY", "1", 1);
  ExpectAsWithoutCache(RunCopy({"--cache", cache}));
  unsetenv("SONBINDER_CACHE_READ_ONLY");
  EXPECT_EQ(EntriesIn(cache + "/"), 0);
}

TEST_F(CacheRunTest, DamagedEntriesAreMissesAndAreReplaced) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  ASSERT_EQ(RunCopy({"--cache", cache}).run.exit_code, 0);
  Tree entries;
  Snapshot(cache + "/", "", &entries);
  ASSERT_EQ(entries.size(), static_cast<size_t>(kFiles));
  auto entry = entries.begin();
  std::string flipped = entry->second;
  flipped[flipped.size() / 2] ^= 0x40;
  WriteAt(cache + "/" + entry->first, flipped);  // a bit changed
  ++entry;
  WriteAt(cache + "/" + entry->first, entry->second.substr(0, 200));  // cut short
  ++entry;
  WriteAt(cache + "/" + entry->first, "OggS not an entry at all");  // foreign
  ++entry;
  WriteAt(cache + "/" + entry->first, std::next(entry)->second);  // another key's
  const Outcome damaged = RunCopy({"--cache", cache});
  // One line for the first bad entry, before the run's own messages.
  const std::string line_start = "sonbinder: cache " + cache + ": the entry ";
  ASSERT_EQ(damaged.run.err.rfind(line_start, 0), 0u) << damaged.run.err;
  const std::string first_line = damaged.run.err.substr(0, damaged.run.err.find('\n') + 1);
  EXPECT_NE(first_line.find("; the file is encoded and the entry replaced\n"), std::string::npos);
  ExpectAsWithoutCache(damaged, first_line);
  const std::string inspect = test_support::BinFolder() + "sonbinder-inspect";
  EXPECT_EQ(test_support::RunProgram({"cache", "verify", cache}, "", inspect).out,
            "12 entries good, 0 bad\n");
}

TEST_F(CacheRunTest, AFailingServerLeavesTheRunAsWithoutCache) {
  struct Case {
    const char* name;
    http_test::FaultServer::Fault fault;
    bool listening;
  };
  const Case cases[] = {
      {"refused", http_test::FaultServer::Fault::kClosesAtOnce, false},
      {"never answers", http_test::FaultServer::Fault::kNeverAnswers, true},
      {"closes at once", http_test::FaultServer::Fault::kClosesAtOnce, true},
      {"answers 500", http_test::FaultServer::Fault::kAnswers500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http_test::FaultServer server(c.fault);
    std::string url = "http://ci:t0ken@127.0.0.1:" + std::to_string(http_test::FreePort()) + "/";
    if (c.listening) {
      ASSERT_TRUE(server.Start());
      url = server.Url();
      url.insert(7, "ci:t0ken@");
    }
    const Outcome outcome = RunCopy({"--cache", url});
    // The credentials would go unencrypted: one notice first, without them.
    const std::string notice = "sonbinder: cache " + platform::RedactUrl(url) +
                               ": the user name and password go unencrypted over plain http; "
                               "use an https:// URL to keep them private\n";
    const std::string err = outcome.run.err;
    EXPECT_EQ(err.compare(0, notice.size(), notice), 0) << err;
    // Then one line that says why and that the run encodes locally.
    const std::string rest = err.substr(std::min(notice.size(), err.size()));
    const std::string first_line = rest.substr(0, rest.find('\n') + 1);
    EXPECT_EQ(first_line.rfind("sonbinder: cache http://127.0.0.1:", 0), 0u) << err;
    EXPECT_NE(first_line.find("; the cache is off for this run, files are encoded locally\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("t0ken"), std::string::npos) << err;
    ExpectAsWithoutCache(outcome, notice + first_line);
  }
}

// A URL the program cannot use (a password holding a '/' or '#' not written
// as %2F or %23 ends the host part early) is refused with one line, and no
// part of the password is shown, with or without --verbose.
TEST_F(CacheRunTest, AnUnusableUrlIsRefusedWithoutShowingItsPassword) {
  for (const char* url :
       {"https://ci:s3/cr3t@cache.example/team/", "https://ci:s3#cr3t@cache.example/team/"}) {
    for (bool verbose : {false, true}) {
      SCOPED_TRACE(std::string(url) + (verbose ? " --verbose" : ""));
      std::vector<std::string> options = {"--cache", url};
      if (verbose) options.insert(options.begin(), "--verbose");
      const Outcome outcome = RunCopy(options);
      const std::string& err = outcome.run.err;
      EXPECT_EQ(err.rfind("sonbinder: cache https://cache.example/team/: not a usable URL: "
                          "https://cache.example/team/; the cache is off for this run, files "
                          "are encoded locally\n",
                          0),
                0u)
          << err;
      EXPECT_EQ(err.find("s3"), std::string::npos) << err;
      EXPECT_EQ(err.find("cr3t"), std::string::npos) << err;
      EXPECT_EQ(outcome.run.out.find("cr3t"), std::string::npos) << outcome.run.out;
      if (!verbose) ExpectAsWithoutCache(outcome, err.substr(0, err.find('\n') + 1));
    }
  }
}

// A URL's scheme is case-insensitive: "HTTPS://" and "Http://" name an HTTP
// cache, and a mistyped scheme (a folder then) is shown without the
// credentials the location holds, whatever is wrong with it.
TEST_F(CacheRunTest, SchemesInAnyCaseAndNoCredentialsShown) {
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  const std::string authority = "ci:t0ken@127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  const Outcome fill = RunCopy({"--verbose", "--cache", "Http://" + authority});
  EXPECT_EQ(CacheCounts(fill), "0 hits, 12 misses, 12 stores, 0 errors") << fill.run.err;
  EXPECT_EQ(fill.run.err.find("t0ken"), std::string::npos) << fill.run.err;
  const Outcome hit = RunCopy({"--verbose", "--cache", "HTTP://" + authority});
  EXPECT_EQ(CacheCounts(hit), "12 hits, 0 misses, 0 stores, 0 errors") << hit.run.err;
  // Credentials over plain http: the one notice, naming the server only.
  ExpectAsWithoutCache(RunCopy({"--cache", "hTTp://" + authority}),
                       "sonbinder: cache hTTp://127.0.0.1:" + std::to_string(nginx.Port()) +
                           "/: the user name and password go unencrypted over plain http; "
                           "use an https:// URL to keep them private\n");
  // Nothing answers on a free port: the line names the server, not the token.
  const std::string refused =
      "HTTPS://ci:t0ken@127.0.0.1:" + std::to_string(http_test::FreePort()) + "/";
  for (const std::string& location :
       {refused, std::string("htps://") + authority, std::string("ci:t0ken@cache.example/sb/")}) {
    SCOPED_TRACE(location);
    const Outcome outcome = RunCopy({"--verbose", "--cache", location});
    EXPECT_NE(outcome.run.err.find("files are encoded locally"), std::string::npos)
        << outcome.run.err;
    EXPECT_EQ(outcome.run.err.find("t0ken"), std::string::npos) << outcome.run.err;
    EXPECT_EQ(outcome.run.out.find("t0ken"), std::string::npos) << outcome.run.out;
  }
}

// Ctrl-C after the link, while the run waits for the cache's stores to go
// out to a slow server, drops what is queued and ends the run as
// interrupted (exit code 3), without waiting for the stores: the server
// answers at most the store it was sent when the interrupt came.
TEST_F(CacheRunTest, AnInterruptWhileStoresGoOutDropsThem) {
  http_test::FaultServer server(http_test::FaultServer::Fault::kSlowStores);
  ASSERT_TRUE(server.Start());
  const std::string copy = dir_.Path("interrupted/");
  ASSERT_EQ(std::system(("cp -a '" + dir_.Path("sources/") + "' '" + copy + "'").c_str()), 0);
  // Every line of the log is out once the link has ended.
  const size_t lines =
      static_cast<size_t>(std::count(reference_.run.out.begin(), reference_.run.out.end(), '\n'));
  const test_support::ProgramRun run =
      e2e::RunAndInterrupt(copy, {"--cache", server.Url(), "Dir.hed"}, lines);
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(run.out, reference_.run.out);
  EXPECT_EQ(run.err, test_support::Notice("実行を中断しました"));
  // No line about a store that failed: a dropped store is no fault.
  EXPECT_EQ(run.err.find("storing failed"), std::string::npos) << run.err;
  EXPECT_LE(server.PutsAnswered(), 1);
  // The volumes, the table and every timetable stand as the run wrote them.
  Tree tree;
  Snapshot(copy, "", &tree);
  for (const auto& file : reference_.tree) {
    auto found = tree.find(file.first);
    ASSERT_NE(found, tree.end()) << file.first;
    EXPECT_TRUE(found->second == file.second) << file.first << " differs";
  }
}

TEST_F(CacheRunTest, OnlyARunWithAnHttpCacheLoadsLibcurl) {
  const std::string folder = dir_.Path("cache");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool loads;
  };
  const Case cases[] = {
      {"no cache", {}, false},
      {"a folder", {"--cache", folder}, false},
      {"nginx", {"--cache", nginx.Url()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dynamic loader names every library it loads on standard error.
    const Outcome outcome = RunCopy(c.options, {"/usr/bin/env", "LD_DEBUG=files"});
    EXPECT_EQ(outcome.run.exit_code, 0) << outcome.run.err;
    EXPECT_NE(outcome.run.err.find("Tunepress.so"), std::string::npos);
    EXPECT_EQ(outcome.run.err.find("libcurl.so.4") != std::string::npos, c.loads);
  }
}

TEST_F(CacheRunTest, AnHttpCacheWithoutLibcurlLeavesTheRunAsWithoutCache) {
  const std::string library = CurlLibraryPath();
  ASSERT_FALSE(library.empty());
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no user and mount namespaces here to hide libcurl from a run";
  }
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  // In a mount namespace of the run's own, libcurl is an empty file.
  const Outcome outcome = RunCopy(
      {"--cache", nginx.Url()}, {"/usr/bin/unshare", "-rm", "sh", "-c",
                                 "mount --bind /dev/null '" + library + "' && exec \"$0\" \"$@\""});
  const std::string err = outcome.run.err;
  const std::string first_line = err.substr(0, err.find('\n') + 1);
  EXPECT_EQ(
      first_line.rfind("sonbinder: cache " + nginx.Url() + ": libcurl.so.4 cannot be loaded: ", 0),
      0u)
      << err;
  EXPECT_NE(first_line.find("; the cache is off for this run, files are encoded locally\n"),
            std::string::npos)
      << err;
  ExpectAsWithoutCache(outcome, first_line);
}

TEST_F(CacheRunTest, TwoRunsFillOneCacheAtOnce) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  Outcome a;
  Outcome b;
  const std::string copy_a = dir_.Path("a/");
  const std::string copy_b = dir_.Path("b/");
  for (const std::string& copy : {copy_a, copy_b}) {
    ASSERT_EQ(std::system(("cp -a '" + dir_.Path("sources/") + "' '" + copy + "'").c_str()), 0);
  }
  std::thread first([&] {
    a.run = test_support::RunProgram({"--cache", cache, "Dir.hed"}, copy_a);
  });
  std::thread second([&] {
    b.run = test_support::RunProgram({"--cache", cache, "Dir.hed"}, copy_b);
  });
  first.join();
  second.join();
  Snapshot(copy_a, "", &a.tree);
  Snapshot(copy_b, "", &b.tree);
  ExpectAsWithoutCache(a);
  ExpectAsWithoutCache(b);
  EXPECT_EQ(EntriesIn(cache + "/"), kFiles);
  const std::string inspect = test_support::BinFolder() + "sonbinder-inspect";
  EXPECT_EQ(test_support::RunProgram({"cache", "verify", cache}, "", inspect).out,
            "12 entries good, 0 bad\n");
}

}  // namespace

namespace {

TEST_F(CacheRunTest, ARelativeFolderIsTakenFromTheCallersFolder) {
  ASSERT_EQ(mkdir(dir_.Path("shared").c_str(), 0777), 0);
  const std::string copy = dir_.Path("elsewhere/");
  ASSERT_EQ(std::system(("cp -a '" + dir_.Path("sources/") + "' '" + copy + "'").c_str()), 0);
  // Started in dir_, on the script in elsewhere/, which becomes the run's folder.
  const test_support::ProgramRun run =
      test_support::RunProgram({"--cache", "shared", copy + "Dir.hed"}, dir_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, reference_.run.err);
  EXPECT_EQ(EntriesIn(dir_.Path("shared/")), kFiles);
  EXPECT_FALSE(test_support::Exists(copy + "shared"));
}

}  // namespace

namespace {

// trim removes entries and the temporaries of entries, and nothing else: not
// a file of another name put in a shard, and nothing behind a shard folder
// that is a link to elsewhere.
TEST(CacheTrimTest, TrimRemovesOnlyTheCachesOwnFilesAndNeverFollowsALinkOut) {
  test_support::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string entry(64, 'a');
  const std::string elsewhere_entry = "cd" + std::string(62, 'e');
  ASSERT_EQ(mkdir(dir.Path("cache").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.Path("cache/sonbinder-v1").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.Path("cache/sonbinder-v1/aa").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.Path("elsewhere").c_str(), 0777), 0);
  dir.Write("cache/sonbinder-v1/aa/" + entry, "0123456789");
  dir.Write("cache/sonbinder-v1/aa/" + entry + ".abcdefgh.tmp", "half");
  dir.Write("cache/sonbinder-v1/aa/notes.txt", "mine");
  dir.Write("elsewhere/" + elsewhere_entry, "not the cache's");
  dir.Write("elsewhere/" + elsewhere_entry + ".abcdefgh.tmp", "not the cache's");
  dir.Write("elsewhere/keep.txt", "not the cache's");
  ASSERT_EQ(symlink(dir.Path("elsewhere").c_str(), dir.Path("cache/sonbinder-v1/cd").c_str()), 0);
  // Every file two hours old, past trim's hour for stopped writers.
  const std::string touch = "find '" + dir.path() + "' -type f -exec touch -d '2 hours ago' {} +";
  ASSERT_EQ(std::system(touch.c_str()), 0);

  const std::string inspect = test_support::BinFolder() + "sonbinder-inspect";
  const test_support::ProgramRun trim = test_support::RunProgram(
      {"cache", "trim", "--max-size", "0", dir.Path("cache")}, "", inspect);
  EXPECT_EQ(trim.exit_code, 0) << trim.err;
  EXPECT_EQ(trim.out,
            "removed 1 entries (10 bytes) and 1 temporary files; 0 entries (0 bytes) left\n");
  EXPECT_FALSE(test_support::Exists(dir.Path("cache/sonbinder-v1/aa/" + entry)));
  EXPECT_FALSE(test_support::Exists(dir.Path("cache/sonbinder-v1/aa/" + entry + ".abcdefgh.tmp")));
  EXPECT_EQ(dir.Read("cache/sonbinder-v1/aa/notes.txt"), "mine");
  EXPECT_EQ(dir.Read("elsewhere/" + elsewhere_entry), "not the cache's");
  EXPECT_EQ(dir.Read("elsewhere/" + elsewhere_entry + ".abcdefgh.tmp"), "not the cache's");
  EXPECT_EQ(dir.Read("elsewhere/keep.txt"), "not the cache's");
  // stats and verify do not look behind the link either.
  EXPECT_EQ(test_support::RunProgram({"cache", "verify", dir.Path("cache")}, "", inspect).out,
            "0 entries good, 0 bad\n");
}

}  // namespace
