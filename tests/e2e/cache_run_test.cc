// Whole runs with a folder cache on every system (the Windows build under
// Wine too): a run on a fresh copy of the sources takes every file from the
// cache that an earlier run filled, and prints and writes what a run
// without the cache does. The HTTP server's cases are in
// cache_run_posix_test.cc and, for WinHTTP, cache_run_win32_test.cc.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_test_support.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/cache_run_support.h"

namespace {

TEST(CacheRunFolderTest, AFreshCopyTakesEveryFileFromTheFolder) {
  test_support::TempFolder dir;
  cache_run::Fixture fixture(dir.path());
  const cache_run::Outcome reference = fixture.RunCopy({});
  ASSERT_EQ(reference.run.exit_code, 0) << reference.run.out << reference.run.err;
  const std::string cache = dir.Path("cache");
  ASSERT_TRUE(test_support::CreateFolder(cache));
  const cache_run::Outcome fill = fixture.RunCopy({"--verbose", "--cache", cache});
  EXPECT_EQ(cache_run::CacheCounts(fill), "0 hits, 8 misses, 8 stores, 0 errors") << fill.run.err;
  const cache_run::Outcome reuse = fixture.RunCopy({"--cache", cache});
  cache_run::ExpectSameRun(reuse, reference);
  const cache_run::Outcome counted = fixture.RunCopy({"--verbose", "--cache", cache});
  EXPECT_EQ(cache_run::CacheCounts(counted), "8 hits, 0 misses, 0 stores, 0 errors")
      << counted.run.err;
  const test_support::ProgramRun verify = test_support::RunProgram(
      {"cache", "verify", cache}, "", test_support::BinFolder() + cache_run::InspectName());
  EXPECT_EQ(verify.exit_code, 0);
  EXPECT_NE(verify.out.find("8 entries good, 0 bad"), std::string::npos) << verify.out;
}

// An entry that a writer the cache trusts filled with other bytes, its
// header and checksum in order, is no hit: the run says so once, encodes
// the file, replaces the entry, and writes what a run without the cache
// writes. `cache verify` finds it bad by the same check.
TEST(CacheRunFolderTest, AnEntryWhosePayloadIsNoOggFileIsAMissAndReplaced) {
  test_support::TempFolder dir;
  cache_run::Fixture fixture(dir.path());
  const cache_run::Outcome reference = fixture.RunCopy({});
  ASSERT_EQ(reference.run.exit_code, 0) << reference.run.out << reference.run.err;
  const std::string cache = dir.Path("cache");
  ASSERT_TRUE(test_support::CreateFolder(cache));
  ASSERT_EQ(fixture.RunCopy({"--cache", cache}).run.exit_code, 0);
  std::vector<std::string> entries;
  for (const test_support::FolderEntry& shard :
       test_support::ListEntries(cache + "/sonbinder-v1")) {
    for (const test_support::FolderEntry& e :
         test_support::ListEntries(cache + "/sonbinder-v1/" + shard.name)) {
      entries.push_back(cache + "/sonbinder-v1/" + shard.name + "/" + e.name);
    }
  }
  ASSERT_EQ(entries.size(), static_cast<size_t>(cache_run::kFiles));
  const std::string path = entries.front();
  const std::string original = test_support::ReadWholeFile(path);
  cache::CacheKey key;
  ASSERT_EQ(cache::CheckEntry(reinterpret_cast<const uint8_t*>(original.data()), original.size(),
                              nullptr, &key),
            cache::EntryCheck::kValid);
  ASSERT_TRUE(test_support::WriteBytes(path, cache_test::EntryOf(key, "any bytes at all")));
  const std::string inspect = test_support::BinFolder() + cache_run::InspectName();
  const test_support::ProgramRun bad =
      test_support::RunProgram({"cache", "verify", cache}, "", inspect);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.out.find(": its payload is not an Ogg stream"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("7 entries good, 1 bad"), std::string::npos) << bad.out;

  const cache_run::Outcome run = fixture.RunCopy({"--verbose", "--cache", cache});
  EXPECT_EQ(cache_run::CacheCounts(run), "7 hits, 1 misses, 1 stores, 1 errors") << run.run.err;
  const cache_run::Outcome plain = fixture.RunCopy({"--cache", cache});
  cache_run::ExpectSameRun(plain, reference);
  EXPECT_EQ(test_support::ReadWholeFile(path), original);
  // The line, once, for a run that finds such an entry.
  ASSERT_TRUE(test_support::WriteBytes(path, cache_test::EntryOf(key, "any bytes at all")));
  const cache_run::Outcome told = fixture.RunCopy({"--cache", cache});
  const std::string& err = told.run.err;
  const std::string first_line = err.substr(0, err.find('\n') + 1);
  EXPECT_NE(first_line.find(": the entry " + key.Hex() +
                            " is an entry whose payload is not an Ogg stream; the file is "
                            "encoded and the entry replaced"),
            std::string::npos)
      << err;
  cache_run::ExpectSameRun(told, reference, first_line);
}

// A cache folder whose name has a blank reaches --cache whole: on POSIX as
// one argv entry, on Windows quoted on the command line, as a shell passes
// it. The script's path still follows the options.
TEST(CacheRunFolderTest, AFolderNameWithABlankIsOneValue) {
  test_support::TempFolder dir;
  cache_run::Fixture fixture(dir.path());
  const cache_run::Outcome reference = fixture.RunCopy({});
  ASSERT_EQ(reference.run.exit_code, 0) << reference.run.out << reference.run.err;
  const std::string cache = dir.Path("sound cache");
  ASSERT_TRUE(test_support::CreateFolder(cache));
  const bool one_line = cache_run::InspectName() == "sonbinder-inspect.exe";
  const std::string value = one_line ? "\"" + cache + "\"" : cache;
  const cache_run::Outcome fill = fixture.RunCopy({"--verbose", "--cache", value});
  EXPECT_EQ(fill.run.exit_code, 0) << fill.run.err;
  EXPECT_EQ(cache_run::CacheCounts(fill), "0 hits, 8 misses, 8 stores, 0 errors") << fill.run.err;
  EXPECT_FALSE(test_support::ListEntries(cache + "/sonbinder-v1").empty());
  cache_run::ExpectSameRun(fixture.RunCopy({"--cache", value}), reference);
  EXPECT_EQ(cache_run::CacheCounts(fixture.RunCopy({"--verbose", "--cache", value})),
            "8 hits, 0 misses, 0 stores, 0 errors");
}

}  // namespace
