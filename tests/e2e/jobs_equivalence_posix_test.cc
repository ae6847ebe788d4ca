// The same project run with --jobs 1 and with --jobs 8, each on its own copy
// of the same fixture (write times preserved): both must print the same log
// and messages, exit with the same code and leave the same files. Ogg files
// are compared byte for byte, with SOURCE_DATE_EPOCH fixing their serial
// numbers; the volumes, which hold the write time of every stored file, are
// compared each against the model of its own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/expected_output.h"
#include "tests/e2e/file_tree_posix.h"
#include "tests/e2e/run_and_interrupt_posix.h"

namespace {

using namespace wave_builder;

std::string Name(const char* prefix, int i, const char* extension = ".wav") {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%04d%s", prefix, i, extension);
  return text;
}

std::string Tone(uint32_t frames, uint32_t seed) {
  return PcmWave(kStereo16, Synthesize(kStereo16, frames, 200 + 13 * seed, 0.2, seed));
}

void WriteAt(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void SetTime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// An "ogg" row of `count` files in music\ (ratio 40) and a "wav" row of two
// files in sys\ behind it. Every WAV file gets a fixed write time.
void LayProject(const std::string& root, int count, uint32_t frames) {
  ASSERT_EQ(mkdir((root + "music").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((root + "sys").c_str(), 0777), 0);
  for (int i = 1; i <= count; ++i) {
    WriteAt(root + "music/" + Name("m", i), Tone(frames, i));
    SetTime(root + "music/" + Name("m", i), 1600000000 + i);
  }
  for (int i = 1; i <= 2; ++i) {
    WriteAt(root + "sys/" + Name("s", i), Tone(2000, 100 + i));
    SetTime(root + "sys/" + Name("s", i), 1600000000);
  }
  WriteAt(root + "Dir.hed",
          "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"music\\\", \"ogg\", 40, 0\r\n"
          "\"b\", 2, \"sys\\\", \"wav\", 0, 5000\r\n");
}

using e2e::Snapshot;
using Tree = e2e::FileTree;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files a finished run stored, read back from its log: the start line
// names the row's folder, each result line the drive, name, link and
// category.
std::vector<e2e::StoredFile> StoredFromLog(const std::string& root, const std::string& log) {
  std::vector<e2e::StoredFile> stored;
  std::string folder;
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    if (line.rfind("*** ", 0) == 0 && line.find("\\") != std::string::npos) {
      folder = line.substr(4, line.find('\\') - 4) + "/";
      continue;
    }
    int drive = 0, link = 0, category = 0;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "%d:[%63[^(](%d)] category(%d)", &drive, name, &link,
                    &category) == 4) {
      std::string path = folder + (EndsWith(name, ".ogg") ? "ogg/" : "") + name;
      stored.push_back({drive + 1, link, root + path, name, category});
    }
  }
  return stored;
}

struct Outcome {
  test_support::ProgramRun run;
  Tree tree;
};

Outcome RunIn(const std::string& root, const std::vector<std::string>& args) {
  Outcome outcome;
  outcome.run = test_support::RunProgram(args, root);
  Snapshot(root, "", &outcome.tree);
  return outcome;
}

// Checks that `b` (--jobs 8) printed, exited and wrote as `a` (--jobs 1),
// both run on copies of `original`.
void ExpectSameRun(const Outcome& a, const std::string& root_a, const Outcome& b,
                   const std::string& root_b, const Tree& original) {
  EXPECT_EQ(b.run.exit_code, a.run.exit_code);
  EXPECT_EQ(b.run.out, a.run.out);
  EXPECT_EQ(b.run.err, a.run.err);
  std::set<std::string> names_a, names_b;
  for (const auto& f : a.tree) names_a.insert(f.first);
  for (const auto& f : b.tree) names_b.insert(f.first);
  EXPECT_EQ(names_b, names_a);
  for (const auto& f : a.tree) {
    SCOPED_TRACE(f.first);
    EXPECT_FALSE(EndsWith(f.first, ".tmp")) << "a temporary file was left";
    auto other = b.tree.find(f.first);
    if (other == b.tree.end()) continue;
    // A file the run did not rewrite keeps its time in both.
    auto before = original.find(f.first);
    if (before != original.end()) {
      EXPECT_EQ(other->second.time == before->second.time, f.second.time == before->second.time);
    }
    if (EndsWith(f.first, ".qpk")) continue;  // below
    EXPECT_TRUE(other->second.bytes == f.second.bytes) << "bytes differ";
  }
  if (a.run.exit_code != 0) return;
  for (const auto& [root, outcome] : {std::pair<std::string, const Outcome*>{root_a, &a},
                                      std::pair<std::string, const Outcome*>{root_b, &b}}) {
    std::vector<e2e::StoredFile> stored = StoredFromLog(root, outcome->run.out);
    EXPECT_FALSE(stored.empty());
    for (const auto& volume : e2e::ExpectedVolumes("seW", stored)) {
      auto written = outcome->tree.find(volume.first);
      ASSERT_NE(written, outcome->tree.end()) << volume.first;
      EXPECT_TRUE(written->second.bytes == volume.second) << root << volume.first;
    }
  }
}

struct EquivalenceCase {
  const char* name;
  int files;
  // After the fixture is laid: whether a first run (--jobs 1) comes before
  // the compared runs, and what is changed after it (or, without a first
  // run, in the fixture itself).
  bool first_run;
  std::function<void(const std::string& root)> change;
  // For a run that fails: the CP932 message it ends with, in the log or on
  // standard error, naming music\m0012.wav (or what it stores). Empty for
  // a run that finishes.
  std::string failure = "";
};

class JobsEquivalenceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1700000000", 1), 0); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(JobsEquivalenceTest, EightThreadsPrintAndWriteAsOne) {
  const std::vector<EquivalenceCase> cases = {
      {"none current", 24, false, nullptr},
      {"all current", 24, true, nullptr},
      {"some changed", 24, true,
       [](const std::string& root) {
         SetTime(root + "music/" + Name("m", 3), 1700000003);  // touched
         WriteAt(root + "music/" + Name("m", 7), Tone(9000, 77));
         SetTime(root + "music/" + Name("m", 7), 1700000007);  // rewritten
         ASSERT_EQ(unlink((root + "music/ogg/" + Name("m", 12, ".ogg")).c_str()), 0);
         WriteAt(root + "music/" + Name("m", 30), Tone(9000, 30));
         SetTime(root + "music/" + Name("m", 30), 1700000030);  // new
       }},
      {"a rule broken in the middle", 24, false,
       [](const std::string& root) {
         const Format f24{1, 2, 44100, 24};
         WriteAt(root + "music/" + Name("m", 12),
                 PcmWave(f24, Synthesize(f24, 9000, 300, 0.1, 12)));
       },
       "[music\\m0012.wav]8bitまたは16bitではありません"},
      {"an unreadable source in the middle", 24, false,
       [](const std::string& root) {
         WriteAt(root + "music/" + Name("m", 12),
                 Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("LIST", "INFO") +
                      Chunk("data", std::string(400, '\0'))));
       },
       "[music\\m0012.wav] dataチャンク解析中にエラーが発生しました"},
      {"an encoding failure in the middle", 24, false,
       [](const std::string& root) {
         // No channel: a kind W file may have any number, the encoder
         // refuses none.
         const Format none{1, 0, 44100, 16};
         WriteAt(root + "music/" + Name("m", 12), PcmWave(none, std::string(400, '\0')));
       },
       "[music\\m0012.wav]ogg圧縮に失敗しました"},
      {"a registration failure in the middle", 24, false,
       [](const std::string& root) {
         // m0012a.wav comes right after m0012.wav and gives link 12 again.
         WriteAt(root + "music/m0012a.wav", Tone(9000, 120));
       },
       "[music\\ogg\\m0012a.ogg]"
       "リンカの登録に失敗しました。番号が２重登録されている可能性があります"},
  };
  for (const EquivalenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder dir;
    const std::string fixture = dir.path() + "fixture/";
    ASSERT_EQ(mkdir(fixture.c_str(), 0777), 0);
    LayProject(fixture, c.files, 9000);
    if (c.first_run) {
      ASSERT_EQ(test_support::RunProgram({"--jobs", "1", "Dir.hed"}, fixture).exit_code, 0);
    }
    if (c.change) c.change(fixture);
    Tree original;
    Snapshot(fixture, "", &original);

    const std::string one = dir.path() + "one/";
    const std::string eight = dir.path() + "eight/";
    for (const std::string& copy : {one, eight}) {
      ASSERT_EQ(std::system(("cp -a '" + fixture + "' '" + copy + "'").c_str()), 0);
    }
    Outcome a = RunIn(one, {"--jobs", "1", "Dir.hed"});
    Outcome b = RunIn(eight, {"--jobs", "8", "Dir.hed"});
    ExpectSameRun(a, one, b, eight, original);
    // Each case fails where and how it should, or finishes.
    EXPECT_EQ(a.run.exit_code, c.failure.empty() ? 0 : 1) << a.run.out << a.run.err;
    if (!c.failure.empty()) {
      const std::string shown = platform::Cp932ToUtf8ForDisplay(c.failure);
      EXPECT_TRUE(a.run.out.find(shown) != std::string::npos ||
                  a.run.err.find(shown) != std::string::npos)
          << shown << "\n"
          << a.run.out << a.run.err;
      // Nothing of the file after it, nor of the second row.
      EXPECT_EQ(a.run.out.find("m0013"), std::string::npos);
      EXPECT_EQ(a.run.out.find("sys"), std::string::npos);
    }
  }
}

// A run closed in the middle stops at a place that depends on timing, so
// it is compared with a run of one file at a time cut at the same place:
// the log is a prefix of that run's log, the Ogg files and timetable
// records are exactly those of the files whose lines were printed, with
// that run's bytes, and nothing else was written.
TEST_F(JobsEquivalenceTest, AClosedRunLeavesWhatARunOfOneAtATimeLeavesAtThatPoint) {
  constexpr int kFiles = 100;
  test_support::TempFolder dir;
  const std::string fixture = dir.path() + "fixture/";
  ASSERT_EQ(mkdir(fixture.c_str(), 0777), 0);
  LayProject(fixture, kFiles, 44100);
  const std::string whole = dir.path() + "whole/";
  ASSERT_EQ(std::system(("cp -a '" + fixture + "' '" + whole + "'").c_str()), 0);
  Outcome reference = RunIn(whole, {"--jobs", "1", "Dir.hed"});
  ASSERT_EQ(reference.run.exit_code, 0) << reference.run.err;

  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string root = dir.path() + "closed" + jobs + "/";
    ASSERT_EQ(std::system(("cp -a '" + fixture + "' '" + root + "'").c_str()), 0);
    // SIGINT once the row's start line is out, before a file of it is done,
    // so that the run is interrupted even on a fast machine with many
    // threads.
    test_support::ProgramRun run = e2e::RunAndInterrupt(root, {"--jobs", jobs, "Dir.hed"}, 1);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, test_support::Notice("実行を中断しました"));
    ASSERT_EQ(reference.run.out.compare(0, run.out.size(), run.out), 0)
        << "the log is the start of the whole run's log:\n"
        << run.out;
    size_t lines = 0;
    for (char ch : run.out) lines += ch == '\n';
    ASSERT_GE(lines, 1u);
    const size_t done = lines - 1;  // result lines after the start line
    EXPECT_LT(done, static_cast<size_t>(kFiles)) << "the close came too late to test anything";

    Tree tree;
    Snapshot(root, "", &tree);
    std::vector<e2e::EncodedFile> encoded;
    for (int i = 1; i <= kFiles; ++i) {
      const std::string ogg = "music/ogg/" + Name("m", i, ".ogg");
      const bool finished = static_cast<size_t>(i) <= done;
      EXPECT_EQ(tree.count(ogg), finished ? 1u : 0u) << ogg;
      EXPECT_EQ(tree.count(ogg + ".tmp"), 0u) << ogg;
      if (finished && tree.count(ogg)) {
        EXPECT_TRUE(tree[ogg].bytes == reference.tree[ogg].bytes) << ogg;
        encoded.push_back({Name("m", i), e2e::FileTime(root + "music/" + Name("m", i)), 40});
      }
    }
    ASSERT_EQ(tree.count("music/ogg/timetable.dat"), 1u);
    EXPECT_TRUE(tree["music/ogg/timetable.dat"].bytes.substr(4) ==
                e2e::ExpectedTimetableRecords(encoded));
    for (const auto& file : tree) {
      EXPECT_FALSE(EndsWith(file.first, ".qpk") || EndsWith(file.first, ".wai") ||
                   EndsWith(file.first, ".txt"))
          << file.first;
    }
  }
}

}  // namespace
