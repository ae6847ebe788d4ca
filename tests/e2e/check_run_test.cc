// Check-only runs (`sonbinder --check Dir.hed`) over broken projects: the
// full list of problems, one line each on standard error, the exit code,
// and proof that nothing was written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::ProgramRun;
using test_support::RunProgram;
using test_support::TempFolder;

// Sources of every kind of fault, by what they are.
std::string GoodW() {
  Format f;
  f.channels = 1;
  return PcmWave(f, std::string(200, '\0'));
}
std::string GoodB() {
  Format f;  // 16-bit stereo 44100 Hz
  Loop loop{10, 40, 0};
  return PcmWave(f, std::string(400, '\0'), &loop);
}
std::string Bits8Mono() {
  Format f;
  f.bits = 8;
  f.channels = 1;
  f.rate = 22050;
  return PcmWave(f, std::string(100, '\x80'));
}
std::string Bits24() {
  Format f;
  f.bits = 24;
  return PcmWave(f, std::string(300, '\0'));
}
std::string Rate32000() {
  Format f;
  f.rate = 32000;
  return PcmWave(f, std::string(200, '\0'));
}
std::string LoopedW() {
  Format f;
  Loop loop{0, 10, 0};
  return PcmWave(f, std::string(200, '\0'), &loop);
}
std::string MonoB() {
  Format f;
  f.channels = 1;
  Loop loop{0, 10, 0};
  return PcmWave(f, std::string(200, '\0'), &loop);
}
std::string UnloopedB() {
  Format f;
  return PcmWave(f, std::string(200, '\0'));
}
std::string ListBeforeData() {
  Format f;
  return Riff(Chunk("fmt ", FormatBody(f)) + Chunk("LIST", "INFOxxxx") +
              Chunk("data", std::string(200, '\0')));
}

struct Project {
  const char* name;
  std::string script;                        // CP932, written as Dir.hed
  std::map<std::string, std::string> files;  // system path -> bytes; a path ending in / is a folder
  std::vector<std::string> problems;         // CP932, in order
};

std::string Script(const std::string& link_name, const std::string& rows) {
  return "\"#SonBinder\"\r\n\"" + link_name + "\"\r\n" + rows;
}

std::vector<Project> BrokenProjects() {
  const std::string reg = "リンカの登録に失敗しました。番号が２重登録されている可能性があります";
  return {
      {"bare line feeds",
       "\"#SonBinder\"\n\"seWA.QPK\"\n",
       {},
       {"[Dir.hed]解析不能な文字が出現しました", "[Dir.hed]の解析に失敗しました",
        "[Dir.hed]1行目13文字目: 改行がLFだけです"}},
      {"no magic string",
       "\"#sonbinder\" \"seWA.QPK\"\r\n",
       {},
       {"[Dir.hed]#SonBinderがありません", "[Dir.hed]1行目1文字目: 文字列\"#sonbinder\""}},
      {"link name of neither kind",
       Script("SOUNDXA.QPK", ""),
       {},
       {"[Dir.hed]リンク名が不正です", "[Dir.hed]2行目1文字目: 文字列\"SOUNDXA.QPK\""}},
      {"missing script",
       "",
       {},
       {"[Dir.hed]ファイルが見つかりません。", "[Dir.hed]#SonBinderがありません",
        "[Dir.hed]1行目1文字目: ファイルの終わり"}},
      {"folder without WAV files",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""}, {"se/readme.txt", "x"}},
       {"[se\\]にwavファイルがありません"}},
      // A row's folder that does not exist, or is a file, is said to be one.
      {"missing folders",
       Script("seWA.QPK",
              "\"a\", 1, \"none\\\", \"wav\", 0, 0\r\n"
              "\"b\", 2, \"se\\\", \"wav\", 0, 0\r\n"),
       {{"se", "not a folder"}},
       {"[none\\]にwavファイルがありません", "[none\\]というフォルダはありません",
        "[se\\]にwavファイルがありません", "[se\\]はフォルダではなくファイルです"}},
      {"not RIFF",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""}, {"se/se001.wav", "RIF"}},
       {"[se\\se001.wav] RIFFフォーマットではありません"}},
      {"LIST chunk before data",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""}, {"se/se001.wav", ListBeforeData()}},
       {"[se\\se001.wav] dataチャンク解析中にエラーが発生しました"}},
      {"kind W rules",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""},
        {"se/se001.wav", Bits24()},
        {"se/se002.wav", Rate32000()},
        {"se/se003.wav", LoopedW()},
        {"se/se004.wav", GoodW()}},
       {"[se\\se001.wav]8bitまたは16bitではありません",
        "[se\\se002.wav]22050Hz または 44100Hzではありません",
        "[se\\se003.wav]ループ情報が入っています"}},
      {"kind B rules",
       Script("bgBA.QPK", "\"a\", 1, \"bg\\\", \"wav\", 0, 0\r\n"),
       {{"bg/", ""},
        {"bg/bg001.wav", Bits8Mono()},
        {"bg/bg002.wav", MonoB()},
        {"bg/bg003.wav", Rate32000()},
        {"bg/bg004.wav", UnloopedB()},
        {"bg/bg005.wav", GoodB()}},
       {"[bg\\bg001.wav]16bitデータではありません", "[bg\\bg002.wav]ステレオデータではありません",
        "[bg\\bg003.wav]44.1kHzではありません", "[bg\\bg004.wav]ループ情報が入っていません"}},
      {"no digit in the name",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"),
       {{"se/", ""}, {"se/intro.wav", GoodW()}},
       {"[se\\ogg\\intro.ogg]番号の取得に失敗しました"}},
      {"numbers outside 1 to 65535 and a bad drive",
       Script("seWA.QPK",
              "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"
              "\"b\", 1, \"hi\\\", \"wav\", 0, 65000\r\n"
              "\"1\", 1, \"dr\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""},
        {"se/se0.wav", GoodW()},
        {"hi/", ""},
        {"hi/hi536.wav", GoodW()},
        {"hi/hi535.wav", GoodW()},
        {"dr/", ""},
        {"dr/dr7.wav", GoodW()}},
       {"[se\\se0.wav]" + reg, "[hi\\hi536.wav]" + reg, "[dr\\dr7.wav]" + reg}},
      {"duplicates across rows",
       Script("seWA.QPK",
              "\"a\", 1, \"se\\\", \"wav\", 0, 0\r\n"
              "\"b\", 2, \"vo\\\", \"wav\", 0, 0\r\n"),
       {{"se/", ""},
        {"se/a1.wav", GoodW()},
        {"se/b01.wav", GoodW()},
        {"vo/", ""},
        {"vo/v2x35.wav", GoodW()},
        {"vo/v02.wav", GoodW()}},
       {"[se\\b01.wav]" + reg, "[vo\\v2x35.wav]" + reg}},
      {"Ogg ratio above 100",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 101, 0\r\n"),
       {{"se/", ""}, {"se/se001.wav", GoodW()}},
       {"[se\\se001.wav]ogg圧縮に失敗しました"}},
      {"a file in place of the ogg folder",
       Script("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"),
       {{"se/", ""},
        {"se/ogg", "not a folder"},
        {"se/se001.wav", GoodW()},
        {"se/se002.wav", GoodW()}},
       {"[se\\se001.wav]ogg圧縮に失敗しました", "[se\\se002.wav]ogg圧縮に失敗しました"}},
      // Two "ogg" rows of one folder and two ratios would share its Ogg
      // files and timetable; the rows are checked all the same.
      {"one folder, two ratios",
       Script("seWA.QPK",
              "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
              "\"b\", 2, \"se\\\", \"ogg\", 50, 100\r\n"),
       {{"se/", ""}, {"se/se001.wav", GoodW()}, {"se/se.wav", GoodW()}},
       {"[se\\]1番目と2番目の行が同じフォルダを違うogg圧縮ratio(40と50)で指定しています",
        "[se\\ogg\\se.ogg]番号の取得に失敗しました", "[se\\ogg\\se.ogg]番号の取得に失敗しました"}},
      // Several problems of one project, in row and file order; a file may
      // break more than one rule; the rows read whole before a broken one
      // are checked.
      {"several in one project",
       Script("soundWA.QPK",
              "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
              "\"b\", 2, \"vo\\\", \"wav\", 0, 0\r\n"
              "\"c\", 3, \"empty\\\", \"wav\", 0, 0\r\n"
              "\"d\", 4, \"cut\\\", \"wav\"\r\n"),
       {{"se/", ""},
        {"se/se001.wav", GoodW()},
        {"se/se002.wav", Rate32000()},
        {"se/jingle.wav", LoopedW()},
        {"vo/", ""},
        {"vo/vo001.wav", GoodW()},
        {"vo/vo003.wav", ListBeforeData()},
        {"empty/", ""}},
       {"[Dir.hed]ogg圧縮ratioがありません", "[Dir.hed]7行目1文字目: ファイルの終わり",
        "[se\\jingle.wav]ループ情報が入っています", "[se\\ogg\\jingle.ogg]番号の取得に失敗しました",
        "[se\\se002.wav]22050Hz または 44100Hzではありません", "[vo\\vo001.wav]" + reg,
        "[vo\\vo003.wav] dataチャンク解析中にエラーが発生しました",
        "[empty\\]にwavファイルがありません"}},
  };
}

// Every file and folder under `root` with its size and modification time:
// equal snapshots mean nothing was created, removed or written.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& at = "") {
  std::map<std::string, std::string> seen;
  for (const test_support::FolderEntry& entry : test_support::ListEntries(root + at)) {
    const std::string& name = entry.name;
    const std::string path = root + at + name;
    seen[at + name] = (entry.is_folder ? std::string("folder")
                                       : std::to_string(test_support::ReadWholeFile(path).size())) +
                      "@" + std::to_string(test_support::ModificationFileTime(path));
    if (entry.is_folder) {
      std::map<std::string, std::string> inner = Snapshot(root, at + name + "/");
      seen.insert(inner.begin(), inner.end());
    }
  }
  return seen;
}

void Lay(const TempFolder& dir, const Project& project) {
  for (const auto& [path, bytes] : project.files) {
    if (path.back() == '/') {
      ASSERT_TRUE(test_support::CreateFolder(dir.Path(path))) << path;
    } else {
      dir.Write(path, bytes);
    }
  }
  if (!project.script.empty()) dir.Write("Dir.hed", project.script);
}

std::string Lines(const std::vector<std::string>& cp932_lines) {
  std::string text;
  for (const std::string& line : cp932_lines) text += platform::Cp932ToUtf8ForDisplay(line) + "\n";
  return text;
}

TEST(CheckRunTest, ListsEveryProblemOfABrokenProjectAndWritesNothing) {
  for (const Project& project : BrokenProjects()) {
    TempFolder dir;
    Lay(dir, project);
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    ProgramRun run = RunProgram({"--check", dir.path() + "Dir.hed"});
    EXPECT_EQ(run.exit_code, 1) << project.name;
    EXPECT_EQ(run.err, Lines(project.problems)) << project.name;
    EXPECT_EQ(run.out, "") << project.name;
    EXPECT_EQ(Snapshot(dir.path()), before) << project.name << ": something was written";
  }
}

// A project that a run passes: no line at all and exit code 0; an existing
// Ogg folder and timetable are neither read for writing nor touched. The
// real run then passes too, and writes what the check did not.
TEST(CheckRunTest, PassingProjectGivesNothingAndExitCode0) {
  TempFolder dir;
  Lay(dir, {"good",
            Script("seWA.QPK",
                   "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
                   "\"b\", 2, \"vo\\\", \"wav\", 0, 100\r\n"),
            {{"se/", ""},
             {"se/se001.wav", GoodW()},
             {"se/se002.wav", GoodW()},
             {"vo/", ""},
             {"vo/vo001.wav", GoodW()}},
            {}});
  const std::map<std::string, std::string> before = Snapshot(dir.path());
  ProgramRun check = RunProgram({"--check", dir.path() + "Dir.hed"});
  EXPECT_EQ(check.exit_code, 0) << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(Snapshot(dir.path()), before);

  ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(dir.Read("se/ogg/timetable.dat").empty());
  EXPECT_FALSE(dir.Read("seWA.wai").empty());

  // Checked again with the Ogg folder in place: still nothing touched.
  const std::map<std::string, std::string> after_run = Snapshot(dir.path());
  ProgramRun again = RunProgram({"--check", dir.path() + "Dir.hed"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Snapshot(dir.path()), after_run);
}

// What the encoder takes, the check takes: for every format a source of an
// "ogg" row may carry, the check and the run agree on the result, and the
// run's message is among the check's lines.
TEST(CheckRunTest, CheckAndRunAgreeOnWhatTheEncoderTakes) {
  // A format body for `f`, made extensible (tag 0xFFFE) with the sub-format
  // whose first two bytes are `sub_tag` when that is not 0.
  auto Body = [](const Format& f, uint16_t sub_tag) {
    std::string body = FormatBody(f);
    if (sub_tag == 0) return body;
    body[0] = '\xFE';
    body[1] = '\xFF';
    return body + Le16(22) + Le16(f.bits) + Le32(0x3F) + Le16(sub_tag) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  };
  struct Case {
    const char* what;
    Format format;
    uint16_t sub_tag;
    const char* message;  // the run's (CP932); null when both pass
  } cases[] = {
      {"PCM 16-bit stereo", {1, 2, 44100, 16}, 0, nullptr},
      {"PCM 8-bit mono", {1, 1, 22050, 8}, 0, nullptr},
      // Not six: libvorbisenc leaks a block for every six-channel setup, which
      // LeakSanitizer would find in the program.
      {"extensible PCM, 4 channels", {1, 4, 44100, 16}, 1, nullptr},
      {"255 channels", {1, 255, 22050, 8}, 0, nullptr},
      {"mu-law", {7, 1, 22050, 8}, 0, "ogg圧縮に失敗しました"},
      {"A-law", {6, 1, 22050, 8}, 0, "ogg圧縮に失敗しました"},
      {"ADPCM claiming 16 bits", {2, 2, 44100, 16}, 0, "ogg圧縮に失敗しました"},
      {"IMA ADPCM", {0x11, 1, 22050, 4}, 0, "8bitまたは16bitではありません"},
      {"IEEE float", {3, 2, 44100, 32}, 0, "8bitまたは16bitではありません"},
      {"float claiming 16 bits", {3, 2, 44100, 16}, 0, "ogg圧縮に失敗しました"},
      {"extensible float", {1, 2, 44100, 16}, 3, "ogg圧縮に失敗しました"},
      {"no channels", {1, 0, 44100, 16}, 0, "ogg圧縮に失敗しました"},
      {"65535 channels", {1, 65535, 44100, 16}, 0, "ogg圧縮に失敗しました"},
      {"256 channels", {1, 256, 22050, 8}, 0, "ogg圧縮に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const uint32_t frame_bytes = c.format.channels * ((c.format.bits + 7) / 8);
    const std::string samples(frame_bytes > 0 ? frame_bytes * 50 : 100, '\x10');
    Lay(dir, {c.what,
              Script("seWA.QPK", "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"),
              {{"se/", ""},
               {"se/se001.wav",
                Riff(Chunk("fmt ", Body(c.format, c.sub_tag)) + Chunk("data", samples))}},
              {}});
    ProgramRun check = RunProgram({"--check", dir.path() + "Dir.hed"});
    ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
    EXPECT_EQ(check.exit_code, c.message == nullptr ? 0 : 1) << check.err;
    EXPECT_EQ(run.exit_code, check.exit_code) << run.err;
    if (c.message == nullptr) continue;
    const std::string line =
        platform::Cp932ToUtf8ForDisplay(std::string("[se\\se001.wav]") + c.message);
    EXPECT_NE(check.err.find(line + "\n"), std::string::npos) << check.err;
    EXPECT_NE((run.out + run.err).find(line + "\n"), std::string::npos) << run.out << run.err;
  }
}

// Two "ogg" rows of one folder: with two ratios the run refuses the script
// before it writes anything, as the check does; with one ratio both pass.
TEST(CheckRunTest, OggRowsOfOneFolderRunOnlyWithOneRatio) {
  const std::string message =
      "[se\\]1番目と2番目の行が同じフォルダを違うogg圧縮ratio(40と50)で指定しています";
  for (int second_ratio : {50, 40}) {
    SCOPED_TRACE(second_ratio);
    TempFolder dir;
    Lay(dir, {"one folder",
              Script("seWA.QPK",
                     "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
                     "\"b\", 2, \"./se/\", \"ogg\", " +
                         std::to_string(second_ratio) + ", 100\r\n"),
              {{"se/", ""}, {"se/se001.wav", GoodW()}},
              {}});
    const bool refused = second_ratio != 40;
    ProgramRun check = RunProgram({"--check", dir.path() + "Dir.hed"});
    EXPECT_EQ(check.exit_code, refused ? 1 : 0);
    EXPECT_EQ(check.err, refused ? Lines({message}) : "");
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    ProgramRun run = RunProgram({dir.path() + "Dir.hed"});
    EXPECT_EQ(run.exit_code, refused ? 1 : 0) << run.err;
    if (refused) {
      EXPECT_EQ(run.err, test_support::Notice(message));
      EXPECT_EQ(Snapshot(dir.path()), before) << "something was written";
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(dir.Read("seWA.wai").substr(0, 3), "XI2");
    }
  }
}

// The summary of a run: per row what was checked, encoded, found current
// and stored; the volumes with their sizes; the table; the time. A second
// run finds every Ogg file current.
TEST(CheckRunTest, VerboseRunEndsWithItsSummary) {
  TempFolder dir;
  Lay(dir, {"good",
            Script("seWA.QPK",
                   "\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
                   "\"c\", 2, \"vo\\\", \"wav\", 0, 100\r\n"),
            {{"se/", ""},
             {"se/se001.wav", GoodW()},
             {"se/se002.wav", GoodW()},
             {"vo/", ""},
             {"vo/vo001.wav", GoodW()}},
            {}});
  for (int pass = 0; pass < 2; ++pass) {
    ProgramRun run = RunProgram({"--verbose", dir.path() + "Dir.hed"});
    EXPECT_EQ(run.exit_code, 0);
    const size_t a_size = dir.Read("seWA.qpk").size();
    const size_t c_size = dir.Read("seWC.qpk").size();
    // The unchanged second run leaves the volumes and the table as they stand.
    const std::string state = pass == 0 ? "written" : "current";
    ASSERT_GT(a_size, 0u);
    ASSERT_GT(c_size, 0u);
    const std::string expected =
        std::string("sonBinder: summary\n") +
        (pass == 0 ? "  row se\\ (ogg): 2 checked, 2 encoded, 0 current, 2 stored\n"
                   : "  row se\\ (ogg): 2 checked, 0 encoded, 2 current, 2 stored\n") +
        "  row vo\\ (wav): 1 checked, 1 stored\n" + "  volume seWA.qpk: " + std::to_string(a_size) +
        " bytes, " + state + "\n" + "  volume seWC.qpk: " + std::to_string(c_size) + " bytes, " +
        state + "\n" + "  table seWA.wai " + state + "\n" + "  elapsed ";
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.err.substr(run.err.size() - 3), " s\n");
  }

  // Without --verbose and not on a terminal: no summary. --quiet: only the
  // problem lines stay on standard output.
  ProgramRun plain = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(plain.err, "");
  ProgramRun quiet = RunProgram({"--quiet", dir.path() + "Dir.hed"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  dir.Write("vo/vo002.wav", Rate32000());
  ProgramRun failed = RunProgram({"--quiet", "--verbose", dir.path() + "Dir.hed"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out,
            platform::Cp932ToUtf8ForDisplay("[vo\\vo002.wav]22050Hz または 44100Hzではありません") +
                "\n");
  const std::string summary = std::string("sonBinder: summary\n") +
                              "  row se\\ (ogg): 2 checked, 0 encoded, 2 current, 2 stored\n" +
                              "  row vo\\ (wav): 1 checked, 1 stored\n" +
                              "  no volume written\n  no table written\n  elapsed ";
  EXPECT_EQ(failed.err.substr(0, summary.size()), summary) << failed.err;
}

// A link name without an extension: the table is the text table's name
// with ".wai" appended, as the compiler names it, and the summary names it
// so.
TEST(CheckRunTest, SummaryNamesTheTableTheCompilerWrote) {
  TempFolder dir;
  Lay(dir, {"no extension",
            Script("seWAQPKX", "\"a\", 1, \"vo\\\", \"wav\", 0, 0\r\n"),
            {{"vo/", ""}, {"vo/vo001.wav", GoodW()}},
            {}});
  ProgramRun run = RunProgram({"--verbose", dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(dir.Read("seWAQtxt.wai").empty());
  EXPECT_FALSE(test_support::Exists(dir.path() + "seWAQwai"));
  EXPECT_NE(run.err.find("\n  table seWAQtxt.wai written\n"), std::string::npos) << run.err;
}

}  // namespace
