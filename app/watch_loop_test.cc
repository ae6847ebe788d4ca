/*
 * Tests the watch over a script's folder in two layers. The plan tests hand folder names to
 * PlanWatch and single changes to MattersToRun, so they touch no disk and wait for nothing. The
 * loop tests write into a temporary folder that the fixture has filled, and check what
 * WaitForChange answers. Where such a test writes, Follow comes first, so that the change waited
 * for is the test's own and not the files made in SetUp.
 */
#include "app/watch_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/threads.h"
#include "testing/test_support.h"

namespace {

using platform::FolderChange;
using platform::FolderChangeKind;

// Looks a rule up by its exact path, so a test needn't know the order PlanWatch gives. The pointer
// goes into the caller's vector and is null when no rule has the path, hence the ASSERT_NE before
// a rule is read.
const WatchedFolderRule* FindRule(const std::vector<WatchedFolderRule>& rules,
                                  const std::string& path) {
  for (const WatchedFolderRule& rule : rules) {
    if (rule.path == path) return &rule;
  }
  return nullptr;
}

TEST(WatchPlanTest, WatchesTheScriptFolderEveryRowFolderAndWhatHoldsEachOnce) {
  WatchTargets targets;
  targets.script_folder = "/p/proj/";
  targets.script_name = "Dir.hed";
  // `se` comes twice and must still give one rule. The folders are written with backslashes and a
  // closing separator, while the paths looked up below have '/' and nothing after the last name.
  targets.row_folders = {"se\\", "voice\\sub\\", "..\\shared\\", "se\\"};
  const std::vector<WatchedFolderRule> rules = PlanWatch(targets);
  // The script folder, se, voice/sub, voice, ../shared, .. (the folder of shared).
  ASSERT_EQ(rules.size(), 6u);
  const WatchedFolderRule* script = FindRule(rules, "/p/proj");
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->script_files);
  EXPECT_FALSE(script->wave_files);
  // `voice` lies in the script folder too but isn't listed: a rule names the row folders directly
  // inside its folder, and `voice` is only on the way to one.
  EXPECT_EQ(script->folder_names, std::vector<std::string>({"se"}));
  const WatchedFolderRule* se = FindRule(rules, "/p/proj/se");
  ASSERT_NE(se, nullptr);
  EXPECT_TRUE(se->wave_files);
  EXPECT_FALSE(se->script_files);
  const WatchedFolderRule* voice = FindRule(rules, "/p/proj/voice");
  ASSERT_NE(voice, nullptr);
  // Watched only because it holds a row folder, so its own .wav files don't count, just the name
  // `sub`.
  EXPECT_FALSE(voice->wave_files);
  EXPECT_EQ(voice->folder_names, std::vector<std::string>({"sub"}));
  ASSERT_NE(FindRule(rules, "/p/proj/voice/sub"), nullptr);
  // The `..` stays in the path as written; it isn't resolved to /p/shared.
  ASSERT_NE(FindRule(rules, "/p/proj/../shared"), nullptr);
  const WatchedFolderRule* up = FindRule(rules, "/p/proj/..");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->folder_names, std::vector<std::string>({"shared"}));
}

TEST(WatchPlanTest, ARootKeepsItsSeparator) {
  WatchTargets targets;
  // On Windows `C:` without the separator means the current folder of that drive, not its root, so
  // cutting it off would watch another folder.
  targets.script_folder = "C:\\";
  targets.script_name = "Dir.hed";
  targets.row_folders = {"se\\"};
  const std::vector<WatchedFolderRule> rules = PlanWatch(targets);
  // The root is both the script folder and the folder that holds `se`; one rule serves for both,
  // which makes 2 and not 3. Here the order counts as well: the script folder comes first.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].path, "C:/");
  EXPECT_EQ(rules[1].path, "C:/se");
}

TEST(WatchPlanTest, OnlyTheScriptTheSettingsTheWavFilesAndTheRowFoldersMatter) {
  // The two rules are made by hand and have no path, so the answers below rest on the flags, the
  // folder names and the change alone.
  WatchedFolderRule script_folder;
  script_folder.script_files = true;
  script_folder.folder_names = {"se"};
  WatchedFolderRule row_folder;
  row_folder.wave_files = true;
  struct Case {
    const WatchedFolderRule* rule;
    FolderChangeKind kind;
    const char* name;
    bool matters;
  };
  const Case cases[] = {
      {&script_folder, FolderChangeKind::kWritten, "Dir.hed", true},
      {&script_folder, FolderChangeKind::kNamed, "dir.HED", true},
      {&script_folder, FolderChangeKind::kWritten, "sonbinder.ini", true},
      {&script_folder, FolderChangeKind::kNamed, "se", true},
      {&script_folder, FolderChangeKind::kWritten, "se", false},  // its insides have their watch
      // The program's own files.
      {&script_folder, FolderChangeKind::kWritten, "soundWA.qpk", false},
      {&script_folder, FolderChangeKind::kNamed, "soundWA.qpk.abcd1234.tmp", false},
      {&script_folder, FolderChangeKind::kNamed, "soundWA.wai.abcd1234.wai", false},
      {&script_folder, FolderChangeKind::kWritten, "sonBinder.lock", false},
      {&script_folder, FolderChangeKind::kNamed, "sonBinder.journal", false},
      {&script_folder, FolderChangeKind::kWritten, "report.json", false},
      {&script_folder, FolderChangeKind::kWritten, "se001.wav", false},  // not a row's folder
      {&script_folder, FolderChangeKind::kRescan, "", true},
      {&row_folder, FolderChangeKind::kWritten, "se001.wav", true},
      {&row_folder, FolderChangeKind::kNamed, "SE002.WAV", true},
      {&row_folder, FolderChangeKind::kNamed, "ogg", false},
      {&row_folder, FolderChangeKind::kWritten, "notes.txt", false},
      {&row_folder, FolderChangeKind::kNamed, ".se001.wav.swp", false},
      {&row_folder, FolderChangeKind::kNamed, "Dir.hed", false},
      {&row_folder, FolderChangeKind::kFolderGone, "", true},
      {&row_folder, FolderChangeKind::kNamed, "", true},  // a polled folder came or went
  };
  for (const Case& c : cases) {
    FolderChange change;
    change.kind = c.kind;
    change.name = c.name;
    EXPECT_EQ(MattersToRun(*c.rule, "Dir.hed", change), c.matters)
        << c.name << " kind " << static_cast<int>(c.kind);
  }
}

// A watch over a real folder, with a limit on every wait: a test must not
// hang if a change never comes.
class WatchLoopTest : public ::testing::Test {
 protected:
  // Generous: a loaded machine delivers late, never wrongly.
  static constexpr int kLongWait = 20000;

  // `se` has to exist before a.wav can be written into it. Both files are there before a test
  // makes its loop, so they are the starting state and not a change.
  void SetUp() override {
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se")));
    dir_.Write("Dir.hed", "script");
    dir_.Write("se/a.wav", Wave(100));
    targets_.script_folder = dir_.path();
    targets_.script_name = "Dir.hed";
    targets_.row_folders = {"se\\"};
  }
  // A RIFF file whose header says it is `size` bytes long and that is.
  static std::string Wave(uint32_t size) {
    // The size in a RIFF header leaves out the first 8 bytes and is stored low byte first:
    // Wave(4000) stores 3992, the bytes 98 0F 00 00. `size` must be at least 12, or the
    // subtraction wraps or the resize cuts the header. Past the header there is only filler, no
    // real sound data.
    std::string bytes = "RIFF";
    const uint32_t rest = size - 8;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((rest >> (8 * i)) & 0xFF);
    bytes += "WAVE";
    bytes.resize(size, 'x');
    return bytes;
  }
  // Answers the two questions of WaitForChange with "still open" and "nothing requested", which
  // leaves a change or the limit to end the wait.
  WatchWake Wait(CWatchLoop& loop, int limit) {
    return loop.WaitForChange([] { return true; }, [] { return false; }, limit);
  }

  test_support::TempFolder dir_;
  WatchTargets targets_;
};

TEST_F(WatchLoopTest, AnOverflowIsARescanThatRunsOnce) {
  CWatchLoop loop(0);
  loop.Follow(targets_);
  FolderChange overflow;
  overflow.kind = FolderChangeKind::kRescan;
  // Hands the change in directly, as a real overflow can't be brought about reliably. Nothing on
  // the disk changes, so the answer below can come only from this one.
  loop.TakeChanges({overflow});
  EXPECT_TRUE(loop.HasPendingChange());
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
  EXPECT_FALSE(loop.HasPendingChange());
}

// The cases run in order on one folder and build on each other: "a removed file" takes away the
// b.wav that "a new file" made. A new case must leave the folder so that the whole table can run a
// second time.
TEST_F(WatchLoopTest, TheSavesOfEditorsAreChanges) {
  struct Case {
    const char* what;
    void (*save)(const test_support::TempFolder& dir);
  };
  const Case cases[] = {
      {"in place", [](const test_support::TempFolder& d) { d.Write("se/a.wav", Wave(200)); }},
      {"temporary renamed over",
       [](const test_support::TempFolder& d) {
         // The name doesn't end in .wav, so this write alone is no change; the rename over a.wav
         // is what must be noticed.
         d.Write("se/a.wav.part", Wave(300));
         // A failed ASSERT inside a lambda leaves only the lambda. The test goes on to its wait,
         // which then may run to the full limit.
         ASSERT_TRUE(
             platform::RenameFile(d.Path("se/a.wav.part").c_str(), d.Path("se/a.wav").c_str()));
       }},
      {"removed then made",
       [](const test_support::TempFolder& d) {
         ASSERT_TRUE(test_support::RemovePlainFile(d.Path("se/a.wav")));
         d.Write("se/a.wav", Wave(120));
       }},
      {"a new file", [](const test_support::TempFolder& d) { d.Write("se/b.wav", Wave(64)); }},
      {"a removed file",
       [](const test_support::TempFolder& d) {
         ASSERT_TRUE(test_support::RemovePlainFile(d.Path("se/b.wav")));
       }},
      {"the script edited", [](const test_support::TempFolder& d) { d.Write("Dir.hed", "s2"); }},
      {"the settings made",
       [](const test_support::TempFolder& d) { d.Write("sonbinder.ini", ""); }},
  };
  // Both poll values go over the same folder. In the second pass Dir.hed already holds "s2" and
  // sonbinder.ini exists, so writing the same content again must count as a change too.
  for (int poll : {0, 50}) {
    CWatchLoop loop(poll);
    loop.Follow(targets_);
    for (const Case& c : cases) {
      // One wait for each save, before the next is made, so that a failure names the save that was
      // missed.
      c.save(dir_);
      EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged) << c.what << " poll " << poll;
    }
  }
}

TEST_F(WatchLoopTest, TheProgramsOwnWritesAndOtherFilesAreNoChange) {
  for (int poll : {0, 50}) {
    CWatchLoop loop(poll);
    loop.Follow(targets_);
    // Making `ogg` is itself a change of names inside `se`, a watched row folder, and must be
    // passed over like the files written into it.
    ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se/ogg")));
    dir_.Write("se/ogg/a.ogg", "ogg");
    dir_.Write("se/ogg/timetable.dat", "t");
    dir_.Write("seWA.qpk", "volume");
    dir_.Write("seWA.qpk.abcd1234.tmp", "volume");
    dir_.Write("seWA.wai", "table");
    dir_.Write("sonBinder.lock", "");
    dir_.Write("sonBinder.journal", "j");
    dir_.Write("se/notes.txt", "n");
    ASSERT_TRUE(test_support::RemovePlainFile(dir_.Path("seWA.qpk.abcd1234.tmp")));
    // What a whole second brings; then one real change shows the watch
    // was listening all along.
    EXPECT_EQ(Wait(loop, 1000), WatchWake::kTimedOut) << "poll " << poll;
    // Without this a loop that notices nothing at all would pass the test.
    dir_.Write("se/a.wav", Wave(104));
    EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged) << "poll " << poll;
    // Takes `ogg` away so that the second pass can make it anew.
    test_support::RemoveTree(dir_.Path("se/ogg"));
  }
}

TEST_F(WatchLoopTest, ABurstOfSavesIsOneChange) {
  CWatchLoop loop(0);
  loop.Follow(targets_);
  // Ten saves over about 200 ms, each of another size from 100 to 109 bytes, so each is a real
  // change of the file.
  for (uint32_t i = 0; i < 10; ++i) {
    dir_.Write("se/a.wav", Wave(100 + i));
    platform::SleepMilliseconds(20);
  }
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
  // Had the burst been split, a left-over change would end this second wait with kChanged.
  EXPECT_EQ(Wait(loop, 1000), WatchWake::kTimedOut);
}

TEST_F(WatchLoopTest, AWavFileWrittenInPiecesIsWaitedFor) {
  CWatchLoop loop(0);
  loop.Follow(targets_);
  // The header promises 4000 bytes; the pieces come with pauses longer
  // than the quiet time.
  const std::string whole = Wave(4000);
  std::string written;
  for (size_t piece = 0; piece < 4; ++piece) {
    // The text grows and the file is written from its start each time, so it holds 1000, 2000,
    // 3000 and then 4000 bytes while its header says 4000 from the first piece on.
    written += whole.substr(piece * 1000, 1000);
    dir_.Write("se/a.wav", written);
    if (piece < 3) {
      EXPECT_EQ(Wait(loop, 2 * CWatchLoop::kQuietMilliseconds), WatchWake::kTimedOut)
          << "piece " << piece;
    }
  }
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
  EXPECT_EQ(dir_.Read("se/a.wav").size(), 4000u);
}

TEST_F(WatchLoopTest, ARenamedRowFolderIsAChangeAndTheWatchIsBuiltAgain) {
  CWatchLoop loop(0);
  loop.Follow(targets_);
  ASSERT_EQ(std::rename(dir_.Path("se").c_str(), dir_.Path("se_old").c_str()), 0);
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
  ASSERT_TRUE(test_support::CreateFolder(dir_.Path("se")));
  // The folder's return is a change of its own, because the script folder's rule lists the name
  // `se`.
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
  // The targets are the same, but `se` is now a different folder from the one first followed,
  // which lives on as se_old. The write below shows that Follow takes up the new one.
  loop.Follow(targets_);
  dir_.Write("se/c.wav", Wave(80));
  EXPECT_EQ(Wait(loop, kLongWait), WatchWake::kChanged);
}

TEST_F(WatchLoopTest, AWindowRequestEndsTheWait) {
  CWatchLoop loop(0);
  loop.Follow(targets_);
  // No file changes here. The second question answering true gives kRequested, and the first
  // answering false gives kClosed; the long limit only keeps a failure from hanging.
  EXPECT_EQ(loop.WaitForChange([] { return true; }, [] { return true; }, kLongWait),
            WatchWake::kRequested);
  EXPECT_EQ(loop.WaitForChange([] { return false; }, [] { return false; }, kLongWait),
            WatchWake::kClosed);
}

}  // namespace
