#pragma once

// A small project for the whole-run tests of the encode cache, laid afresh
// with fixed write times for every run, so that every copy holds the same
// bytes and times.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace cache_run {

constexpr int kFiles = 8;

struct Outcome {
  test_support::ProgramRun run;
  std::map<std::string, std::string> files;  // relative path -> bytes (volumes left out)
};

inline std::string InspectName() {
  const std::string program = test_support::ProgramFileName();
  return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0
             ? "sonbinder-inspect.exe"
             : "sonbinder-inspect";
}

inline void Collect(const std::string& root, const std::string& rel,
                    std::map<std::string, std::string>* files) {
  for (const test_support::FolderEntry& e : test_support::ListEntries(root + rel)) {
    if (e.is_folder) {
      Collect(root, rel + e.name + "/", files);
    } else if (e.name != "sonBinder.lock" && e.name != "sonBinder.facts" &&
               !(e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".qpk") == 0)) {
      // A volume holds the write time of every stored file: not compared;
      // nor are the lock and the record of this copy's own file facts,
      // which are no outputs.
      (*files)[rel + e.name] = test_support::ReadWholeFile(root + rel + e.name);
    }
  }
}

class Fixture {
 public:
  explicit Fixture(const std::string& folder) : folder_(folder) {
    test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
    test_support::UnsetEnv("SONBINDER_CACHE");
    test_support::UnsetEnv("SONBINDER_CACHE_READ_ONLY");
    test_support::UnsetEnv("SONBINDER_CACHE_SALT");
  }
  ~Fixture() { test_support::UnsetEnv("SOURCE_DATE_EPOCH"); }

  // Lays the sources in a new folder and runs the program there with
  // `options` before the script's name.
  Outcome RunCopy(const std::vector<std::string>& options) {
    using namespace wave_builder;
    const std::string root = folder_ + "copy" + std::to_string(++copies_) + "/";
    test_support::CreateFolder(root);
    test_support::CreateFolder(root + "voice");
    for (int i = 1; i <= kFiles; ++i) {
      const std::string path = root + "voice/v000" + std::to_string(i) + ".wav";
      test_support::WriteBytes(
          path, PcmWave(kStereo16, Synthesize(kStereo16, 5000 + 300 * i, 200 + 17 * i, 0.2, i)));
      test_support::SetModificationTime(path, 1600000000 + i, 0);
    }
    test_support::WriteBytes(root + "Dir.hed",
                             "\"#SonBinder\"\r\n\"voWA.QPK\"\r\n"
                             "\"a\", 1, \"voice\\\", \"ogg\", 30, 0\r\n");
    std::vector<std::string> args = options;
    args.push_back("Dir.hed");
    Outcome outcome;
    outcome.run = test_support::RunProgram(args, root);
    Collect(root, "", &outcome.files);
    return outcome;
  }

 private:
  std::string folder_;
  int copies_ = 0;
};

// The cache's part of the voice row's summary line, or empty.
inline std::string CacheCounts(const Outcome& outcome) {
  const std::string& err = outcome.run.err;
  const size_t at = err.find("; cache: ");
  if (at == std::string::npos) return "";
  const size_t end = err.find_first_of("\r\n", at);
  return err.substr(at + 9, end - at - 9);
}

// The same exit code, log, messages and files (`extra_err` first on
// standard error).
inline void ExpectSameRun(const Outcome& outcome, const Outcome& reference,
                          const std::string& extra_err = "") {
  EXPECT_EQ(outcome.run.exit_code, reference.run.exit_code);
  EXPECT_EQ(outcome.run.out, reference.run.out);
  EXPECT_EQ(outcome.run.err, extra_err + reference.run.err);
  EXPECT_EQ(outcome.files.size(), reference.files.size());
  for (const auto& file : reference.files) {
    auto found = outcome.files.find(file.first);
    ASSERT_NE(found, outcome.files.end()) << file.first;
    EXPECT_TRUE(found->second == file.second) << file.first << " differs";
  }
}

}  // namespace cache_run
