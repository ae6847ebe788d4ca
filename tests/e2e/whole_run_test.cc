// Whole runs of the built program: a link script and folders of generated
// WAV files in a fresh folder, then the exit code, the log on standard
// output, the messages on standard error and every file the run writes,
// checked byte for byte against the models in expected_output.h. Every run
// that succeeds is run a second time, which must change nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"
#include "tests/e2e/expected_output.h"

namespace {

using namespace wave_builder;
using e2e::StoredFile;

std::string Wave(const Format& f, const Loop* loop = nullptr, uint32_t seed = 1) {
  return PcmWave(f, Synthesize(f, 2205, 330, 0.3, seed), loop);
}
std::string Looped(uint32_t start, uint32_t end, uint32_t count) {
  Loop loop{start, end, count};
  return Wave(kStereo16, &loop);
}

struct Source {
  std::string path;  // relative system path (UTF-8), folder/name
  std::string bytes;
};

// What one stored file of a case is, relative to the run folder.
struct Stored {
  Stored(int v, int32_t l, std::string p, std::string n, int32_t c = 0, Loop lp = {},
         std::string wav = "", int32_t r = 0)
      : volume(v), link(l), path(p), name(n), category(c), loop(lp), wav_path(wav), ratio(r) {}
  int volume;
  int32_t link;
  std::string path;  // system path of the stored bytes (the Ogg file for an "ogg" row)
  std::string name;  // CP932 name in the entry header
  int32_t category = 0;
  Loop loop{};
  // For an "ogg" row: the WAV file it was encoded from and the row's ratio.
  std::string wav_path;
  int32_t ratio = 0;
};

struct RunCase {
  const char* name;
  std::string link_name;             // CP932
  std::string rows;                  // the script rows, CP932
  std::vector<std::string> folders;  // made first, system paths
  std::vector<Source> sources;
  int exit_code;
  std::vector<std::string> lines;     // CP932 log lines
  std::vector<std::string> messages;  // CP932, on standard error
  std::vector<Stored> stored;         // for a finished run, in registration order
};

// The log lines of a finished run end with the link's two lines.
std::vector<std::string> Finished(std::vector<std::string> lines) {
  lines.push_back("*** Link実行中 ***");
  lines.push_back("*** リンク終了 ***");
  return lines;
}

std::string Text(const std::vector<std::string>& cp932_lines) {
  std::string out;
  for (const std::string& line : cp932_lines) out += platform::Cp932ToUtf8ForDisplay(line) + "\n";
  return out;
}

std::string Notices(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += test_support::Notice(m);
  return out;
}

std::string Dirname(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string Basename(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Names in `folder` with one of the run's output extensions.
std::set<std::string> OutputFiles(const std::string& folder) {
  std::set<std::string> names;
  for (const test_support::FolderEntry& e : test_support::ListEntries(folder)) {
    const std::string& n = e.name;
    for (const char* ext : {".qpk", ".wai", ".bgi", ".txt"}) {
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ext) == 0) names.insert(n);
    }
  }
  return names;
}

// Every file of the folder tree with its bytes and write time, to compare
// the state after two runs.
// Every file under `root` but the record of the sources' file facts
// ("sonBinder.facts"): the run's own bookkeeping, no output, written by
// whichever run first finds the sources a second old.
void Snapshot(const std::string& root, const std::string& rel,
              std::map<std::string, std::pair<std::string, uint64_t>>* out) {
  for (const test_support::FolderEntry& e : test_support::ListEntries(root + rel)) {
    const std::string& n = e.name;
    std::string path = root + rel + n;
    if (rel.empty() && n == "sonBinder.facts") continue;
    if (e.is_folder) {
      Snapshot(root, rel + n + "/", out);
    } else {
      (*out)[rel + n] = {test_support::ReadWholeFile(path), e2e::FileTime(path)};
    }
  }
}

std::vector<RunCase> Cases() {
  const std::string w = Wave(kStereo16);
  const std::string se_row = "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n";
  const std::string register_failed =
      "リンカの登録に失敗しました。番号が２重登録されている可能性があります";
  // A one-file W case whose single row holds file `name` in se\ and fails
  // at that file with a red log line or a message.
  auto failing = [&](const char* case_name, const std::string& row, const std::string& file,
                     const std::string& bytes, std::vector<std::string> lines,
                     std::vector<std::string> messages, const char* link = "seWA.QPK") {
    std::vector<std::string> all = {"*** se\\実行開始 ***"};
    all.insert(all.end(), lines.begin(), lines.end());
    return RunCase{case_name, link, row, {"se"}, {{"se/" + file, bytes}}, 1, all, messages, {}};
  };
  const std::string b_row = "\"a\", 0, \"se\\\", \"wav\", 0, 0\r\n";

  std::vector<RunCase> cases = {
      {"three files give four log lines",
       "seWA.QPK",
       "\"a\", 3, \"se\\\", \"wav\", 0, 0\r\n",
       {"se"},
       {{"se/se002.wav", Wave({1, 6, 44100, 16})},
        {"se/SE001.WAV", Wave(kMono8)},
        {"se/se010.wav", Wave({1, 2, 22050, 8})},
        {"se/readme.txt", "not a sound"}},
       0,
       Finished({"*** se\\実行開始 ***", "00:[SE001.WAV(00001)] category(03) ",
                 "00:[se002.wav(00002)] category(03) ", "00:[se010.wav(00010)] category(03) "}),
       {},
       {{1, 1, "se/SE001.WAV", "SE001.WAV", 3},
        {1, 2, "se/se002.wav", "se002.wav", 3},
        {1, 10, "se/se010.wav", "se010.wav", 3}}},
      {"Japanese name before the digits, v2x35, offset",
       "seWA.QPK",
       "\"b\", 4, \"se\\\", \"wav\", 0, 100\r\n",
       {"se"},
       {{"se/v2x35.wav", w},
        {"se/\xE5\x8A\xB9\xE6\x9E\x9C"
         "05.wav",
         w}},
       0,
       Finished({"*** se\\実行開始 ***", "01:[v2x35.wav(00102)] category(04) ",
                 "01:[効果05.wav(00105)] category(04) "}),
       {},
       {{2, 102, "se/v2x35.wav", "v2x35.wav", 4},
        {2, 105,
         "se/\xE5\x8A\xB9\xE6\x9E\x9C"
         "05.wav",
         "効果05.wav", 4}}},
      {"an ogg row registers se\\ogg\\se001.ogg",
       "seWA.QPK",
       "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n",
       {"se"},
       {{"se/se001.wav", w}, {"se/se002.wav", Wave(kMono8)}},
       0,
       Finished({"*** se\\実行開始 ***", "00:[se001.ogg(00001)] category(01) ",
                 "00:[se002.ogg(00002)] category(01) "}),
       {},
       {{1, 1, "se/ogg/se001.ogg", "se001.ogg", 1, {}, "se/se001.wav", 40},
        {1, 2, "se/ogg/se002.ogg", "se002.ogg", 1, {}, "se/se002.wav", 40}}},
      {"a Japanese folder with 0x95 0x5C, ogg and wav rows",
       "seWA.QPK",
       "\"a\", 1, \"表\\\", \"ogg\", 40, 0\r\n\"b\", 2, \"音\\表\\\", \"wav\", 0, 10\r\n",
       {"\xE8\xA1\xA8", "\xE9\x9F\xB3", "\xE9\x9F\xB3/\xE8\xA1\xA8"},
       {{"\xE8\xA1\xA8/se001.wav", w}, {"\xE9\x9F\xB3/\xE8\xA1\xA8/sys01.wav", Wave(kMono8)}},
       0,
       Finished({"*** 表\\実行開始 ***", "00:[se001.ogg(00001)] category(01) ",
                 "*** 音\\表\\実行開始 ***", "01:[sys01.wav(00011)] category(02) "}),
       {},
       {{1, 1, "\xE8\xA1\xA8/ogg/se001.ogg", "se001.ogg", 1, {}, "\xE8\xA1\xA8/se001.wav", 40},
        {2, 11, "\xE9\x9F\xB3/\xE8\xA1\xA8/sys01.wav", "sys01.wav", 2}}},
      {"multiple volumes, a long link map, a skipped drive",
       "sndWA.QPK",
       "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n\"c\", 2, \"bgm\\\", \"wav\", 0, 300\r\n"
       "\"a\", 3, \"sys\\\", \"wav\", 0, 100\r\n",
       {"se", "bgm", "sys"},
       {{"se/se1.wav", w},
        {"se/se2.wav", Wave(kMono8)},
        {"bgm/bgm1.wav", Wave(kMono8, nullptr, 7)},
        {"sys/sys_name_long_7.wav", Wave(kStereo16, nullptr, 9)}},
       0,
       Finished({"*** se\\実行開始 ***", "00:[se1.wav(00001)] category(01) ",
                 "00:[se2.wav(00002)] category(01) ", "*** bgm\\実行開始 ***",
                 "02:[bgm1.wav(00301)] category(02) ", "*** sys\\実行開始 ***",
                 "00:[sys_name_long_7.wav(00107)] category(03) "}),
       {},
       {{1, 1, "se/se1.wav", "se1.wav", 1},
        {1, 2, "se/se2.wav", "se2.wav", 1},
        {3, 301, "bgm/bgm1.wav", "bgm1.wav", 2},
        {1, 107, "sys/sys_name_long_7.wav", "sys_name_long_7.wav", 3}}},
      {"kind B with loops, offset 1000 on drive b",
       "bgmBA.QPK",
       "\"a\", 0, \"bgm\\\", \"wav\", 0, 0\r\n\"b\", 0, \"bgm2\\\", \"ogg\", 50, 1000\r\n",
       {"bgm", "bgm2"},
       {{"bgm/bgm001.wav", Looped(0, 2204, 0)},
        {"bgm/bgm002.wav", Looped(10, 20, 0xFFFFFFFFu)},
        {"bgm2/bgm012_loop.wav", Looped(100, 900, 3)}},
       0,
       Finished({"*** bgm\\実行開始 ***", "00:[bgm001.wav(00001)] (00000000-00002204:0000)",
                 "00:[bgm002.wav(00002)] (00000010-00000020:-001)", "*** bgm2\\実行開始 ***",
                 "01:[bgm012_loop.ogg(01012)] (00000100-00000900:0003)"}),
       {},
       {{1, 1, "bgm/bgm001.wav", "bgm001.wav", 0, {0, 2204, 0}},
        {1, 2, "bgm/bgm002.wav", "bgm002.wav", 0, {10, 20, 0xFFFFFFFFu}},
        {2,
         1012,
         "bgm2/ogg/bgm012_loop.ogg",
         "bgm012_loop.ogg",
         0,
         {100, 900, 3},
         "bgm2/bgm012_loop.wav",
         50}}},
      {"empty folder",
       "seWA.QPK",
       se_row,
       {"se", "se/x.wav"},
       {},
       1,
       {"*** se\\実行開始 ***", "[se\\]にwavファイルがありません"},
       {},
       {}},
      {"a failing second category never runs the third",
       "seWA.QPK",
       se_row + "\"a\", 1, \"none\\\", \"wav\", 0, 0\r\n\"a\", 1, \"sys\\\", \"wav\", 0, 10\r\n",
       {"se", "sys"},
       {{"se/se1.wav", w}, {"sys/sys1.wav", w}},
       1,
       {"*** se\\実行開始 ***", "00:[se1.wav(00001)] category(01) ", "*** none\\実行開始 ***",
        "[none\\]にwavファイルがありません"},
       {},
       {}},
      {"a1 and b01 both give 1",
       "seWA.QPK",
       se_row,
       {"se"},
       {{"se/a1.wav", w}, {"se/b01.wav", w}},
       1,
       {"*** se\\実行開始 ***", "00:[a1.wav(00001)] category(01) "},
       {"[se\\b01.wav]" + register_failed},
       {}},
      {"a name with no Shift_JIS form stops the category",
       "seWA.QPK",
       se_row,
       {"se"},
       {{"se/se1.wav", w},
        {"se/\xF0\x9F\x8E\xB5"
         "2.wav",
         w}},
       1,
       {"*** se\\実行開始 ***"},
       {"[se\\\\xF0\\x9F\\x8E\\xB52.wav]ファイル名をShift_JISに変換できません"},
       {}},
      failing("se0 is refused", se_row, "se0.wav", w, {}, {"[se\\se0.wav]" + register_failed}),
      failing("no digit", se_row, "intro.wav", w, {}, {"[se\\intro.wav]番号の取得に失敗しました"}),
      failing("ratio 101", "\"a\", 1, \"se\\\", \"ogg\", 101, 0\r\n", "se1.wav", w, {},
              {"[se\\se1.wav]ogg圧縮に失敗しました"}),
      failing("W: 24-bit", se_row, "x1.wav", Wave({1, 2, 44100, 24}),
              {"[se\\x1.wav]8bitまたは16bitではありません"}, {}),
      failing("W: 48000 Hz", se_row, "x1.wav", Wave({1, 2, 48000, 16}),
              {"[se\\x1.wav]22050Hz または 44100Hzではありません"}, {}),
      failing("W: looped", se_row, "x1.wav", Looped(1, 2, 0),
              {"[se\\x1.wav]ループ情報が入っています"}, {}),
      failing("B: 8-bit mono 22050 Hz", b_row, "x1.wav", Wave(kMono8),
              {"[se\\x1.wav]16bitデータではありません"}, {}, "seBA.QPK"),
      failing("B: mono", b_row, "x1.wav", Wave({1, 1, 44100, 16}, &kLoop),
              {"[se\\x1.wav]ステレオデータではありません"}, {}, "seBA.QPK"),
      failing("B: 22050 Hz", b_row, "x1.wav", Wave({1, 2, 22050, 16}, &kLoop),
              {"[se\\x1.wav]44.1kHzではありません"}, {}, "seBA.QPK"),
      failing("B: unlooped", b_row, "x1.wav", w, {"[se\\x1.wav]ループ情報が入っていません"}, {},
              "seBA.QPK"),
      failing("B: smpl behind a LIST chunk", b_row, "x1.wav",
              Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("data", std::string(40, '\0')) +
                   Chunk("LIST", "INFO") + Chunk("smpl", SamplerBody({kLoop}))),
              {"[se\\x1.wav]ループ情報が入っていません"}, {}, "seBA.QPK"),
      failing("reader: a LIST chunk before the data", se_row, "x1.wav",
              Riff(Chunk("fmt ", FormatBody(kStereo16)) + Chunk("LIST", "INFO") +
                   Chunk("data", std::string(40, '\0'))),
              {}, {"[se\\x1.wav] dataチャンク解析中にエラーが発生しました"}),
      failing("reader: three bytes", se_row, "x1.wav", "RIF", {},
              {"[se\\x1.wav] RIFFフォーマットではありません"}),
  };
  return cases;
}

void CheckOutputs(const RunCase& c, const std::string& root) {
  const std::string base = c.link_name.substr(0, c.link_name.size() - 5);
  const std::string stem = c.link_name.substr(0, c.link_name.size() - 3);
  const bool kind_b = c.link_name[c.link_name.size() - 6] == 'B';
  std::set<std::string> expected_names;
  if (c.exit_code != 0) {
    EXPECT_EQ(OutputFiles(root), expected_names) << "a failed run writes no table and no volume";
    return;
  }
  std::vector<StoredFile> stored;
  std::map<std::string, std::vector<e2e::EncodedFile>> encoded;  // ogg folder -> records
  for (const Stored& s : c.stored) {
    stored.push_back({s.volume, s.link, root + s.path, s.name, s.category,
                      static_cast<int32_t>(s.loop.start), static_cast<int32_t>(s.loop.end),
                      static_cast<int32_t>(s.loop.play_count)});
    if (!s.wav_path.empty()) {
      std::string cp932_name;
      ASSERT_TRUE(platform::Utf8ToCp932(Basename(s.wav_path), &cp932_name));
      encoded[Dirname(s.path)].push_back({cp932_name, e2e::FileTime(root + s.wav_path), s.ratio});
    }
  }
  for (const auto& volume : e2e::ExpectedVolumes(base, stored)) {
    expected_names.insert(volume.first);
    EXPECT_TRUE(test_support::ReadWholeFile(root + volume.first) == volume.second) << volume.first;
  }
  if (kind_b) {
    expected_names.insert(stem + "bgi");
    EXPECT_TRUE(test_support::ReadWholeFile(root + stem + "bgi") == e2e::ExpectedBgi(stored));
  } else {
    expected_names.insert(stem + "wai");
    EXPECT_TRUE(test_support::ReadWholeFile(root + stem + "wai") == e2e::ExpectedWai(stored));
  }
  EXPECT_EQ(OutputFiles(root), expected_names);
  for (const auto& folder : encoded) {
    std::string timetable = test_support::ReadWholeFile(root + folder.first + "timetable.dat");
    ASSERT_GE(timetable.size(), 4u) << folder.first;
    EXPECT_TRUE(timetable.substr(4) == e2e::ExpectedTimetableRecords(folder.second))
        << folder.first;
  }
}

// Lays out case `c` in the folder `sub` (a system path ending in '/', or
// empty) of a fresh folder, runs it by the script's full path, checks, and
// runs a finished case once more from inside the script folder.
void RunTwice(const RunCase& c, const std::string& sub) {
  test_support::TempFolder dir;
  const std::string root = dir.path() + sub;
  if (!sub.empty()) {
    ASSERT_TRUE(test_support::CreateFolder(root));
  }
  for (const std::string& folder : c.folders) {
    ASSERT_TRUE(test_support::CreateFolder(root + folder)) << folder;
  }
  for (const Source& s : c.sources) dir.Write(sub + s.path, s.bytes);
  dir.Write(sub + "Dir.hed", "\"#SonBinder\"\r\n\"" + c.link_name + "\"\r\n" + c.rows);

  test_support::ProgramRun run = test_support::RunProgram({root + "Dir.hed"});
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.out, Text(c.lines));
  EXPECT_EQ(run.err, Notices(c.messages));
  CheckOutputs(c, root);
  if (c.exit_code != 0) return;

  // Nothing changed: the second run encodes nothing and writes the same
  // bytes; the Ogg files keep their write times.
  std::map<std::string, std::pair<std::string, uint64_t>> before, after;
  Snapshot(root, "", &before);
  test_support::ProgramRun second = test_support::RunProgram({"Dir.hed"}, root);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, run.out);
  EXPECT_EQ(second.err, "");
  Snapshot(root, "", &after);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& file : before) {
    SCOPED_TRACE(file.first);
    auto found = after.find(file.first);
    ASSERT_NE(found, after.end());
    EXPECT_TRUE(found->second.first == file.second.first);
    bool rewritten =
        file.first.size() > 4 && (file.first.compare(file.first.size() - 4, 4, ".qpk") == 0 ||
                                  file.first.compare(file.first.size() - 4, 4, ".wai") == 0 ||
                                  file.first.compare(file.first.size() - 4, 4, ".bgi") == 0 ||
                                  Basename(file.first) == "timetable.dat");
    if (!rewritten) {
      EXPECT_EQ(found->second.second, file.second.second);
    }
  }
}

TEST(WholeRunTest, CasesFromScriptToVolumes) {
  for (const RunCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    RunTwice(c, "");
  }
}

// The script itself in a folder named 表 (0x95 0x5C in Shift_JIS): the
// command line is cut at the last real separator, and the run inside it
// gives the same result.
TEST(WholeRunTest, ScriptInAFolderNamedWithA5CTrailByte) {
  int found = 0;
  for (const RunCase& c : Cases()) {
    if (std::string(c.name).find("0x95 0x5C") == std::string::npos) continue;
    ++found;
    RunTwice(c, "\xE8\xA1\xA8/");
  }
  EXPECT_EQ(found, 1);
}

}  // namespace

namespace {

TEST(WholeRunTest, OnlyAChangedSourceIsEncodedAgain) {
  test_support::TempFolder dir;
  const std::string root = dir.path();
  ASSERT_TRUE(test_support::CreateFolder(root + "se"));
  dir.Write("se/se001.wav", Wave(kStereo16, nullptr, 1));
  dir.Write("se/se002.wav", Wave(kStereo16, nullptr, 2));
  dir.Write("Dir.hed", "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n");
  ASSERT_EQ(test_support::RunProgram({"Dir.hed"}, root).exit_code, 0);
  // The Ogg files get a known old write time, so that a rewrite shows
  // whatever the file system's time resolution.
  for (const char* ogg : {"se/ogg/se001.ogg", "se/ogg/se002.ogg"}) {
    ASSERT_TRUE(test_support::SetModificationTime(root + ogg, 978307200, 0));
  }
  const uint64_t old_time = e2e::FileTime(root + "se/ogg/se002.ogg");

  // An earlier write time of the source counts as a change as much as a
  // later one.
  ASSERT_TRUE(test_support::SetModificationTime(root + "se/se001.wav", 1000000000, 0));
  test_support::ProgramRun run = test_support::RunProgram({"Dir.hed"}, root);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(e2e::FileTime(root + "se/ogg/se001.ogg"), old_time);
  EXPECT_EQ(e2e::FileTime(root + "se/ogg/se002.ogg"), old_time);
  std::string timetable = test_support::ReadWholeFile(root + "se/ogg/timetable.dat");
  ASSERT_GE(timetable.size(), 4u);
  EXPECT_TRUE(
      timetable.substr(4) ==
      e2e::ExpectedTimetableRecords({{"se001.wav", e2e::FileTime(root + "se/se001.wav"), 40},
                                     {"se002.wav", e2e::FileTime(root + "se/se002.wav"), 40}}));
  // The volume stores the new Ogg file.
  std::vector<StoredFile> stored = {{1, 1, root + "se/ogg/se001.ogg", "se001.ogg", 1},
                                    {1, 2, root + "se/ogg/se002.ogg", "se002.ogg", 1}};
  EXPECT_TRUE(test_support::ReadWholeFile(root + "seWA.qpk") ==
              e2e::ExpectedVolumes("seW", stored)["seWA.qpk"]);
}

}  // namespace
