// Whole shard runs (--shard K/N) against the real nginx of the cache tests:
// three shards at once fill the cache, then one link run takes every file
// from it and writes what a run from scratch writes; a shard whose cache is
// down fails and leaves its files to the link run; the split holds when a
// file is added; bad uses end before anything is read or written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/nginx_server.h"
#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using Tree = std::map<std::string, std::string>;

constexpr int kShards = 3;
constexpr int kVoiceFiles = 14;
constexpr int kMusicFiles = 2;
constexpr int kFiles = kVoiceFiles + kMusicFiles;

// Odd numbers: a file added later takes an even one among them.
std::string VoiceName(int i) {
  char text[32];
  std::snprintf(text, sizeof(text), "v%04d.wav", 2 * i - 1);
  return text;
}

// Two "ogg" rows of uneven lengths (short voices, two long music files) and
// a "wav" row.
void LaySources(test_support::TempFolder& dir, const std::string& root) {
  for (const char* folder : {"", "voice", "bgm", "sys"}) {
    test_support::CreateFolder(dir.Path(root + folder));
  }
  for (int i = 1; i <= kVoiceFiles; ++i) {
    const std::string path = dir.Path(root + "voice/" + VoiceName(i));
    test_support::WriteBytes(path, PcmWave(kStereo16, Synthesize(kStereo16, 3000 + 1700 * (i % 5),
                                                                 150 + 11 * i, 0.2, i)));
    test_support::SetModificationTime(path, 1600000000 + i, 0);
  }
  for (int i = 1; i <= kMusicFiles; ++i) {
    const std::string path = dir.Path(root + "bgm/m000" + std::to_string(i) + ".wav");
    test_support::WriteBytes(
        path, PcmWave(kStereo16, Synthesize(kStereo16, 60000 + 20000 * i, 220 * i, 0.1, 50 + i)));
    test_support::SetModificationTime(path, 1600000100 + i, 0);
  }
  test_support::WriteBytes(dir.Path(root + "sys/s0001.wav"),
                           PcmWave(kMono8, Synthesize(kMono8, 800, 300, 0.1)));
  test_support::WriteBytes(dir.Path(root + "Dir.hed"),
                           "\"#SonBinder\"\r\n\"voWA.QPK\"\r\n"
                           "\"a\", 1, \"voice\\\", \"ogg\", 35, 0\r\n"
                           "\"b\", 2, \"bgm\\\", \"ogg\", 50, 100\r\n"
                           "\"c\", 3, \"sys\\\", \"wav\", 0, 5000\r\n");
}

// Every file under `root` (a volume left out: it holds the stored files'
// write times), and every folder as a name ending in '/'.
void Snapshot(const std::string& root, const std::string& rel, Tree* out) {
  for (const test_support::FolderEntry& e : test_support::ListEntries(root + rel)) {
    if (e.is_folder) {
      (*out)[rel + e.name + "/"] = "";
      Snapshot(root, rel + e.name + "/", out);
    } else if (e.name.size() < 4 || e.name.compare(e.name.size() - 4, 4, ".qpk") != 0) {
      (*out)[rel + e.name] = test_support::ReadWholeFile(root + rel + e.name);
    }
  }
}

// What one shard's summary says.
struct ShardCounts {
  int files = -1;
  int project_files = -1;
  int in_cache = -1;
  int encoded = -1;
  int stored = -1;
  int errors = -1;
  std::set<std::string> names;  // its share, from its result lines
};

int CountAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

ShardCounts ParseShard(const test_support::ProgramRun& run) {
  ShardCounts counts;
  const size_t share = run.err.find("  share: ");
  if (share != std::string::npos) {
    std::sscanf(run.err.c_str() + share, "  share: %d of %d files", &counts.files,
                &counts.project_files);
  }
  counts.in_cache = CountAfter(run.err, "  already in the cache: ");
  counts.encoded = CountAfter(run.err, "  encoded: ");
  counts.stored = CountAfter(run.err, "  stored: ");
  counts.errors = CountAfter(run.err, "  errors: ");
  size_t at = 0;
  while ((at = run.out.find('[', at)) != std::string::npos) {
    const size_t end = run.out.find(']', at);
    if (end == std::string::npos) break;
    counts.names.insert(run.out.substr(at + 1, end - at - 1));
    at = end;
  }
  return counts;
}

int CountPuts(const http_test::Nginx& nginx) {
  const std::string log = nginx.AccessLog();
  int puts = 0;
  for (size_t at = 0; (at = log.find(" PUT 20", at)) != std::string::npos; ++at) ++puts;
  return puts;
}

class ShardRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0);
    unsetenv("SONBINDER_CACHE");
    unsetenv("SONBINDER_CACHE_READ_ONLY");
    unsetenv("SONBINDER_CACHE_SALT");
    ASSERT_TRUE(dir_.ok());
    LaySources(dir_, "sources/");
    Snapshot(dir_.Path("sources/"), "", &sources_);
    reference_ = RunCopy({}, &reference_tree_);
    ASSERT_EQ(reference_.exit_code, 0) << reference_.out << reference_.err;
  }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // A fresh copy of the sources, named `name`.
  std::string Copy(const std::string& name) {
    const std::string copy = dir_.Path(name + "/");
    EXPECT_EQ(std::system(("cp -a '" + dir_.Path("sources/") + "' '" + copy + "'").c_str()), 0);
    return copy;
  }
  test_support::ProgramRun RunCopy(const std::vector<std::string>& options, Tree* tree) {
    const std::string copy = Copy("run" + std::to_string(++copies_));
    std::vector<std::string> args = options;
    args.push_back("Dir.hed");
    const test_support::ProgramRun run = test_support::RunProgram(args, copy);
    Snapshot(copy, "", tree);
    return run;
  }
  // The N shards at once on one checkout, shard K with the cache `urls[K-1]`.
  std::vector<test_support::ProgramRun> RunShards(const std::string& copy,
                                                  const std::vector<std::string>& urls) {
    std::vector<test_support::ProgramRun> runs(urls.size());
    std::vector<std::thread> threads;
    for (size_t k = 0; k < urls.size(); ++k) {
      threads.emplace_back([&, k] {
        const std::string shard = std::to_string(k + 1) + "/" + std::to_string(urls.size());
        runs[k] = test_support::RunProgram(
            {"--jobs", "2", "--shard", shard, "--cache", urls[k], "Dir.hed"}, copy);
      });
    }
    for (std::thread& thread : threads) thread.join();
    return runs;
  }
  void ExpectAsFromScratch(const test_support::ProgramRun& run, const Tree& tree) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, reference_.out);
    EXPECT_EQ(tree.size(), reference_tree_.size());
    for (const auto& file : reference_tree_) {
      auto found = tree.find(file.first);
      ASSERT_NE(found, tree.end()) << file.first;
      EXPECT_TRUE(found->second == file.second) << file.first << " differs";
    }
  }
  // The checkout `copy` holds exactly the sources: no Ogg file, "ogg"
  // folder, timetable, volume, table or lock.
  void ExpectUntouched(const std::string& copy) {
    Tree tree;
    Snapshot(copy, "", &tree);
    EXPECT_EQ(tree, sources_);
    for (const char* name : {"voWA.qpk", "voWB.qpk", "voWC.qpk"}) {
      EXPECT_FALSE(test_support::Exists(copy + name)) << name;
    }
  }

  test_support::TempFolder dir_;
  Tree sources_;
  test_support::ProgramRun reference_;
  Tree reference_tree_;
  int copies_ = 0;
};

TEST_F(ShardRunTest, ThreeShardsAtOnceThenTheLinkRunEncodesNothing) {
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  const std::string checkout = Copy("agents");
  const std::vector<test_support::ProgramRun> runs =
      RunShards(checkout, std::vector<std::string>(kShards, nginx.Url()));
  int files = 0;
  int encoded = 0;
  int stored = 0;
  std::set<std::string> names;
  for (int k = 0; k < kShards; ++k) {
    SCOPED_TRACE("shard " + std::to_string(k + 1));
    EXPECT_EQ(runs[k].exit_code, 0) << runs[k].err;
    const ShardCounts counts = ParseShard(runs[k]);
    EXPECT_EQ(counts.project_files, kFiles) << runs[k].err;
    EXPECT_GT(counts.files, 0) << runs[k].err;
    EXPECT_EQ(counts.in_cache, 0);
    EXPECT_EQ(counts.encoded, counts.files);
    EXPECT_EQ(counts.stored, counts.files);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(counts.names.size(), static_cast<size_t>(counts.files)) << runs[k].out;
    files += counts.files;
    encoded += counts.encoded;
    stored += counts.stored;
    names.insert(counts.names.begin(), counts.names.end());
  }
  // Every file in exactly one share: encoded once and stored once.
  EXPECT_EQ(files, kFiles);
  EXPECT_EQ(encoded, kFiles);
  EXPECT_EQ(stored, kFiles);
  EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(CountPuts(nginx), kFiles) << nginx.AccessLog();
  ExpectUntouched(checkout);

  // The link run: every file from the cache, the bytes of a run from scratch.
  Tree tree;
  const test_support::ProgramRun link = RunCopy({"--cache", nginx.Url()}, &tree);
  ExpectAsFromScratch(link, tree);
  EXPECT_EQ(CountPuts(nginx), kFiles);
  Tree counted_tree;
  const test_support::ProgramRun counted =
      RunCopy({"--verbose", "--cache", nginx.Url()}, &counted_tree);
  EXPECT_NE(counted.err.find("row voice\\ (ogg): 14 checked, 0 encoded, 14 from cache"),
            std::string::npos)
      << counted.err;
  EXPECT_NE(counted.err.find("row bgm\\ (ogg): 2 checked, 0 encoded, 2 from cache"),
            std::string::npos)
      << counted.err;

  // A shard again finds its whole share in the cache and encodes nothing.
  const test_support::ProgramRun again =
      test_support::RunProgram({"--shard", "2/3", "--cache", nginx.Url(), "Dir.hed"}, checkout);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  const ShardCounts counts = ParseShard(again);
  EXPECT_EQ(counts.in_cache, counts.files);
  EXPECT_EQ(counts.encoded, 0);
  EXPECT_EQ(CountPuts(nginx), kFiles);
}

TEST_F(ShardRunTest, AShardWithTheCacheDownFailsAndTheLinkRunEncodesItsShare) {
  http_test::Nginx nginx;
  ASSERT_TRUE(nginx.Start());
  const std::string down = "http://127.0.0.1:" + std::to_string(http_test::FreePort()) + "/";
  const std::string checkout = Copy("agents");
  const std::vector<test_support::ProgramRun> runs =
      RunShards(checkout, {nginx.Url(), down, nginx.Url()});
  EXPECT_EQ(runs[0].exit_code, 0) << runs[0].err;
  EXPECT_EQ(runs[2].exit_code, 0) << runs[2].err;
  EXPECT_EQ(runs[1].exit_code, 1) << runs[1].err;
  const ShardCounts failed = ParseShard(runs[1]);
  ASSERT_GT(failed.files, 0);
  EXPECT_EQ(failed.stored, 0);
  EXPECT_NE(runs[1].err.find("sonbinder: cache " + down), std::string::npos) << runs[1].err;
  EXPECT_NE(runs[1].err.find("sonbinder: shard 2/3: " + std::to_string(failed.files) + " of its " +
                             std::to_string(failed.files) +
                             " files not stored in the cache; the link run encodes them itself\n"),
            std::string::npos)
      << runs[1].err;
  ExpectUntouched(checkout);
  const int stored = ParseShard(runs[0]).stored + ParseShard(runs[2]).stored;
  EXPECT_EQ(stored + failed.files, kFiles);

  // The link run encodes the failed shard's files (and stores them).
  Tree tree;
  const test_support::ProgramRun link = RunCopy({"--cache", nginx.Url()}, &tree);
  ExpectAsFromScratch(link, tree);
  EXPECT_EQ(CountPuts(nginx), kFiles);
}

// The split comes from the project alone: a file added moves few others.
TEST_F(ShardRunTest, TheSplitHoldsWhenAFileIsAdded) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  const std::string checkout = Copy("agents");
  auto shares = [&] {
    std::map<std::string, int> shard_of;
    const std::vector<test_support::ProgramRun> runs =
        RunShards(checkout, std::vector<std::string>(kShards, cache));
    for (int k = 0; k < kShards; ++k) {
      EXPECT_EQ(runs[k].exit_code, 0) << runs[k].err;
      for (const std::string& name : ParseShard(runs[k]).names) shard_of[name] = k;
    }
    return shard_of;
  };
  const std::map<std::string, int> before = shares();
  ASSERT_EQ(before.size(), static_cast<size_t>(kFiles));
  test_support::WriteBytes(checkout + "voice/v0008.wav",
                           PcmWave(kStereo16, Synthesize(kStereo16, 4000, 400, 0.2, 99)));
  const std::map<std::string, int> after = shares();
  ASSERT_EQ(after.size(), static_cast<size_t>(kFiles + 1));
  int moved = 0;
  for (const auto& file : before) moved += after.at(file.first) != file.second ? 1 : 0;
  EXPECT_LE(moved, 2 * (kShards - 1));
}

// A shard checks the whole project as a run does: a source a run would
// refuse, in any share, ends every shard with its problem listed, before
// anything is encoded or stored.
TEST_F(ShardRunTest, AProjectARunWouldRefuseStopsEveryShard) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  const std::string checkout = Copy("agent");
  test_support::WriteBytes(checkout + "bgm/m0002.wav", "RIFF not a wave file");
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    SCOPED_TRACE(shard);
    const test_support::ProgramRun run =
        test_support::RunProgram({"--shard", shard, "--cache", cache, "Dir.hed"}, checkout);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("[bgm\\m0002.wav]"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("summary"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(test_support::ListEntries(cache + "/").empty());
}

// A shard that cannot store, or is given a bad share, ends with exit code 2
// before it reads or writes anything.
TEST_F(ShardRunTest, UsageErrorsEndTheShardBeforeAnythingIsTouched) {
  const std::string cache = dir_.Path("cache");
  ASSERT_EQ(mkdir(cache.c_str(), 0777), 0);
  struct Case {
    std::vector<std::string> args;
    const char* read_only_variable;  // null: unset
    std::string err;
  };
  const std::string bad = "sonbinder: option --shard: bad value ";
  const std::string usage = "\nusage: sonbinder [options] path/to/Dir.hed\n";
  const Case cases[] = {
      {{"--shard", "0/3", "--cache", cache}, nullptr, bad + "0/3" + usage},
      {{"--shard", "4/3", "--cache", cache}, nullptr, bad + "4/3" + usage},
      {{"--shard", "2/0", "--cache", cache}, nullptr, bad + "2/0" + usage},
      {{"--shard", "x", "--cache", cache}, nullptr, bad + "x" + usage},
      {{"--shard", "1/3/2", "--cache", cache}, nullptr, bad + "1/3/2" + usage},
      {{"--shard", "-1/3", "--cache", cache}, nullptr, bad + "-1/3" + usage},
      {{"--shard", "1/3"},
       nullptr,
       "sonbinder: --shard stores into the encode cache: give --cache LOCATION or set "
       "SONBINDER_CACHE\n"},
      {{"--shard", "1/3", "--cache", cache, "--no-cache"},
       nullptr,
       "sonbinder: --shard stores into the encode cache: give --cache LOCATION or set "
       "SONBINDER_CACHE\n"},
      {{"--shard", "1/3", "--cache-read-only", "--cache", cache},
       nullptr,
       "sonbinder: --shard stores into the encode cache, which --cache-read-only or "
       "SONBINDER_CACHE_READ_ONLY makes read-only\n"},
      {{"--shard", "1/3", "--cache", cache},
       "yes",
       "sonbinder: --shard stores into the encode cache, which --cache-read-only or "
       "SONBINDER_CACHE_READ_ONLY makes read-only\n"},
      {{"--shard", "1/3", "--check", "--cache", cache},
       nullptr,
       "sonbinder: --shard and --check do not go together\n"},
  };
  const std::string checkout = Copy("agent");
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    if (c.read_only_variable != nullptr)
      setenv("SONBINDER_CACHE_READ_ONLY", c.read_only_variable, 1);
    std::vector<std::string> args = c.args;
    args.push_back("Dir.hed");
    const test_support::ProgramRun run = test_support::RunProgram(args, checkout);
    unsetenv("SONBINDER_CACHE_READ_ONLY");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  ExpectUntouched(checkout);
  EXPECT_TRUE(test_support::ListEntries(cache + "/").empty());
}

}  // namespace
