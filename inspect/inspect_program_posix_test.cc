// The inspector program on what the program writes: the example project
// run by bin/sonbinder, then listed, verified against its script, extracted
// and its tables written back as text; sources changed after the run are
// found by verify and timetable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clients/table_writer.h"
#include "inspect/bgi_text.h"
#include "inspect/wai_table.h"
#include "platform/file_system.h"
#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"
#include "testing/test_support.h"

namespace {

using test_support::ProgramRun;
using test_support::TempFolder;

// Runs the inspector with `cwd` as its working folder, so that tests can give relative paths and
// expect them in the messages as given.
ProgramRun Inspect(const std::vector<std::string>& args, const std::string& cwd) {
  return test_support::RunProgram(args, cwd, test_support::BinFolder() + "sonbinder-inspect");
}

// The write time in units of 100 ns, the finest step a file time can hold; comparing whole
// nanoseconds could fail for a correctly extracted file. It counts from 1970, not 1601, which is
// enough for comparing two files.
uint64_t WriteTime(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
}

// The image the table compiler makes of the text file at `path`; empty
// when it rejects the text.
std::string CompileFile(const std::string& path) {
  // Each step needs the one before it, and the first failure ends the chain. Callers print
  // GetLastMessage to show the reason, since the empty result does not tell it.
  CXxiCompiler compiler;
  std::vector<unsigned char> image;
  if (!compiler.GetLexer().Load(path.c_str()) || !compiler.Parse() ||
      !compiler.BuildWaiImage(&image)) {
    return "";
  }
  return std::string(image.begin(), image.end());
}

// The inspector's text of a .wai file compiles back to the same bytes.
void ExpectTableRoundTrip(const TempFolder& folder, const std::string& wai) {
  // Each call uses the same back.txt, so tests with several tables rely on the command writing
  // over the text of the call before.
  SCOPED_TRACE(wai);
  ProgramRun run = Inspect({"table", wai, "-o", "back.txt"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(CompileFile(folder.Path("back.txt")), folder.Read(wai)) << GetLastMessage();
}

// A copy of one example project, run once by the program.
class ExampleTest : public ::testing::Test {
 protected:
  void RunExample(const char* kind) {
    // A failed ASSERT leaves only this function; the test that called it goes on.
    ASSERT_TRUE(folder_.ok());
    const std::string from = std::string(SONBINDER_EXAMPLE_DIR) + "/" + kind + "/.";
    // The "/." that ends `from` makes cp copy what is in the folder rather than the folder itself,
    // so Dir.hed lands directly in the temporary folder.
    ASSERT_EQ(std::system(("cp -R '" + from + "' '" + folder_.path() + "'").c_str()), 0);
    // The run writes its sets, tables and Ogg files into the copy, where the tests read and change
    // them without touching the example itself.
    ProgramRun run = test_support::RunProgram({"Dir.hed"}, folder_.path());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  }

  TempFolder folder_;
};

// The set has 16 Ogg files under links 1 to 16 in volume A and 12 voices up to link 112 in volume
// B, which makes the 28 entries expected below.
TEST_F(ExampleTest, KindWSetIsListedVerifiedAgainstItsScriptAndExtractedToItsSources) {
  RunExample("w");
  // Volume B is named here and volume A further on: either one leads to the whole set.
  ProgramRun run = Inspect({"list", "soundWB.qpk"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("2 volumes, 28 entries, highest link number 112"), std::string::npos)
      << run.out;
  // The columns are link, volume and index, so link 16 is entry 16 of volume A.
  EXPECT_NE(run.out.find("     16   A    16 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("se016.ogg\n"), std::string::npos);
  run = Inspect({"list", "--json", "soundWA.qpk"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0);
  // The hex field holds the stored name byte by byte, beside its readable form in "name".
  EXPECT_NE(
      run.out.find("{\"link\": 112, \"volume\": \"B\", \"index\": 12, \"sector\": 388, "
                   "\"name\": \"voice12.wav\", \"name_cp932_hex\": \"766f69636531322e776176\", "
                   "\"size\": 8864"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"summary\": {\"volumes\": 2, \"entries\": 28, \"highest_link\": 112"),
            std::string::npos);

  run = Inspect({"verify", "--script", "Dir.hed", "soundWA.qpk"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The whole output is compared, so that one additional line would fail the test.
  EXPECT_EQ(run.out,
            "2 volumes, 28 entries, highest link number 112: the structure holds; all 28 files "
            "of Dir.hed are in the set, identical\n");

  run = Inspect({"extract", "soundWA.qpk", "-o", "out"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The set holds the encoded files, so the extracted ones are compared with se/ogg and not with
  // the WAV files in se. Their write times must come through as well.
  for (int i = 1; i <= 16; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "se%03d.ogg", i);
    EXPECT_EQ(folder_.Read(std::string("out/") + name), folder_.Read(std::string("se/ogg/") + name))
        << name;
    EXPECT_EQ(WriteTime(folder_.Path(std::string("out/") + name)),
              WriteTime(folder_.Path(std::string("se/ogg/") + name)));
  }
  // The voices went into the set unencoded, so they are compared with the WAV files themselves.
  for (int i = 1; i <= 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "voice%02d.wav", i);
    EXPECT_EQ(folder_.Read(std::string("out/") + name), folder_.Read(std::string("voice/") + name))
        << name;
  }
  ExpectTableRoundTrip(folder_, "soundWA.wai");

  // The timetable is found through its folder here; the next test names the file itself.
  run = Inspect({"timetable", "se/ogg"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("16 current, 0 stale; 0 WAV files without a record"), std::string::npos)
      << run.out;
}

TEST_F(ExampleTest, SourcesChangedAfterTheRunAreDifferencesOfVerifyAndStaleInTheTimetable) {
  RunExample("w");
  // voice03: a new time; voice05: one byte changed, the time kept; se016: the
  // WAV file gone (its Ogg file stays in the set); voice13: a new file;
  // se003: a new time, so that its Ogg file in the set is stale.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1577836800, 0}};
  // UTIME_OMIT leaves the access time alone, and 1577836800 is the 2020-01-01T00:00:00Z that the
  // messages below must show.
  ASSERT_EQ(utimensat(AT_FDCWD, folder_.Path("voice/voice03.wav").c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, folder_.Path("se/se003.wav").c_str(), times, 0), 0);
  const std::string path5 = folder_.Path("voice/voice05.wav");
  struct stat before;
  // Read before the file is written again, because writing gives it a new time. With the old time
  // put back, only the bytes can give voice05 away.
  ASSERT_EQ(stat(path5.c_str(), &before), 0);
  std::string bytes = folder_.Read("voice/voice05.wav");
  // Flipping one bit keeps the size the same, so verify has to compare the bytes; 1000, counted
  // from 0, is the position its message names.
  bytes[1000] = static_cast<char>(bytes[1000] ^ 1);
  folder_.Write("voice/voice05.wav", bytes);
  struct timespec kept[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path5.c_str(), kept, 0), 0);
  // Moved out of se and renamed, so that the script's row no longer finds a WAV file for link 16.
  ASSERT_EQ(std::rename(folder_.Path("se/se016.wav").c_str(), folder_.Path("se016.bak").c_str()),
            0);
  // The content is a copy of voice01, so only its link number, 113, is new to the set.
  folder_.Write("voice/voice13.wav", folder_.Read("voice/voice01.wav"));

  ProgramRun run = Inspect({"verify", "--script", "Dir.hed", "soundWB.qpk"}, folder_.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("Dir.hed: link 103 (voice\\voice03.wav): it has the file time "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(", its source 2020-01-01T00:00:00Z\n"), std::string::npos);
  EXPECT_NE(run.out.find("Dir.hed: link 105 (voice\\voice05.wav): its bytes differ from its "
                         "source's from byte 1000 on\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("Dir.hed: link 113 (voice\\voice13.wav): is not in the set\n"),
            std::string::npos);
  // This difference is found from the set's side: the entry exists, but nothing in the script
  // leads to it.
  EXPECT_NE(run.out.find("Dir.hed: link 16 (se016.ogg in volume A): is in the set, but the script "
                         "registers nothing under it\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("Dir.hed: link 3 (se\\ogg\\se003.ogg): its WAV file has changed since it "
                         "was encoded ("),
            std::string::npos);
  EXPECT_NE(run.out.find(", now 2020-01-01T00:00:00Z); a run would encode it again\n"),
            std::string::npos);
  // One difference for each change: links 103, 105, 113, 16 and 3.
  EXPECT_NE(run.out.find("\n5 differences\n"), std::string::npos) << run.out;
  // The structure alone still holds.
  EXPECT_EQ(Inspect({"verify", "soundWB.qpk"}, folder_.path()).exit_code, 0);

  run = Inspect({"timetable", "se/ogg/timetable.dat"}, folder_.path());
  // Stale records are a finding and not a problem, so the exit code stays 0.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("se016.wav"), std::string::npos);
  EXPECT_NE(run.out.find("stale: the WAV file is gone"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("stale: the WAV file has changed since (2020-01-01T00:00:00Z)"),
            std::string::npos);
  // Of the 16 records, those of se003 and se016 are stale, which leaves 14. The changed voices do
  // not count, since they have no record here.
  EXPECT_NE(run.out.find("14 current, 2 stale"), std::string::npos) << run.out;

  // A new ratio in the script makes every Ogg file of its row stale.
  std::string script = folder_.Read("Dir.hed");
  // Takes the first "40" in the script for the ratio, so the example must not have another "40"
  // before it.
  const size_t ratio = script.find("40");
  ASSERT_NE(ratio, std::string::npos);
  folder_.Write("Dir.hed", script.replace(ratio, 2, "50"));
  // The changes above did not touch se001, so only the new ratio can explain the message for link
  // 1.
  run = Inspect({"verify", "--script", "Dir.hed", "soundWA.qpk"}, folder_.path());
  EXPECT_NE(run.out.find("Dir.hed: link 1 (se\\ogg\\se001.ogg): it was encoded with ratio 40, the "
                         "script gives 50; a run would encode it again\n"),
            std::string::npos)
      << run.out;
}

TEST_F(ExampleTest, KindBSetVerifiesAndItsLoopTableComesBackAsCompilableText) {
  RunExample("b");
  ProgramRun run = Inspect({"verify", "--script", "Dir.hed", "musicBA.qpk"}, folder_.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  run = Inspect({"table", "musicBA.bgi", "-o", "loops.txt"}, folder_.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string bgi = folder_.Read("musicBA.bgi");
  const std::string text = folder_.Read("loops.txt");
  // The .bgi file is the loop text with the two halves of each byte swapped, so undoing that must
  // give exactly what the command wrote.
  EXPECT_EQ(text, SwapNibbles(reinterpret_cast<const unsigned char*>(bgi.data()), bgi.size()));
  // The 13 characters include CR LF: the line ends of the table come through unchanged.
  EXPECT_EQ(text.substr(0, 13), "Version=  1\r\n");
  // The loop table is XXI text too: compiled, it comes back as the same bytes.
  const std::string image = CompileFile(folder_.Path("loops.txt"));
  // Stops here with the compiler's message, rather than going on to a round trip of an empty file.
  ASSERT_FALSE(image.empty()) << GetLastMessage();
  folder_.Write("loops.wai", image);
  ExpectTableRoundTrip(folder_, "loops.wai");
}

// These tables come straight from the table writer, without a run of the program, so the rows can
// be chosen freely: large values such as 65535 and 2147483647, a table without rows, and a loop
// row with -1.
TEST(InspectTablesTest, TablesOfTheTableWriterComeBackAsTheSameBytes) {
  TempFolder folder;
  const std::string dir = folder.path();
  {
    // Each writer has its own block, so that it is destroyed before the next one starts and before
    // the inspector reads the tables. The tables are read only after PutInPlace.
    CTableWriter w;
    ASSERT_TRUE(w.Init(false, (dir + "rowsWA.QPK").c_str()));
    w.AddCategoryRow(5, 2);
    w.AddCategoryRow(7, 2);
    w.AddCategoryRow(65535, 2147483647);
    ASSERT_TRUE(w.WriteAndCompile(65535));
    ASSERT_TRUE(w.PutInPlace());
  }
  {
    CTableWriter w;
    ASSERT_TRUE(w.Init(false, (dir + "noneWA.QPK").c_str()));
    ASSERT_TRUE(w.WriteAndCompile(0));
    ASSERT_TRUE(w.PutInPlace());
  }
  {
    CTableWriter b;
    ASSERT_TRUE(b.Init(true, (dir + "loopBA.QPK").c_str()));
    b.AddLoopRow(3, 0, -1, 0);
    b.AddLoopRow(1, 1000, 88200, 2);
    ASSERT_TRUE(b.WriteAndCompile(3));
    ASSERT_TRUE(b.PutInPlace());
  }
  ExpectTableRoundTrip(folder, "rowsWA.wai");
  ExpectTableRoundTrip(folder, "noneWA.wai");
  ASSERT_EQ(Inspect({"table", "loopBA.bgi", "-o", "loop.txt"}, dir).exit_code, 0);
  // ExpectTableRoundTrip compares with a .wai file, so the loop text is compiled into one first.
  folder.Write("loop.wai", CompileFile(folder.Path("loop.txt")));
  ExpectTableRoundTrip(folder, "loop.wai");

  // A damaged .bgi is named as such, and nothing is written.
  const std::string bgi = folder.Read("loopBA.bgi");
  // The damage is done to the encoded bytes, but the messages speak of the decoded text: 0x70
  // decodes to 0x07. One byte stays one byte, so positions agree in both. The garbage needs its
  // length of 5 because it contains a zero byte. In the cut file the last character before the
  // line end is the "1" of "-1", four bytes before the old end, and that is the byte reported.
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } damaged[] = {
      {"garbage", std::string("\x8d\x12\xff\x00\x41", 5),
       "bad.bgi: byte 0: the decoded text is not an XXI table: it does not begin with "
       "\"Version\"\n"},
      {"a byte changed", bgi.substr(0, 11) + '\x70' + bgi.substr(12),
       "bad.bgi: byte 11: the decoded text is not an XXI table: byte 0x07 begins no XXI token\n"},
      // Without its "}" the text ends with the last row's "-1" and a line end.
      {"cut short", bgi.substr(0, bgi.size() - 1),
       "bad.bgi: byte " + std::to_string(bgi.size() - 4) +
           ": the decoded text is not an XXI table: it does not end with \"}\"\n"},
  };
  for (const auto& d : damaged) {
    folder.Write("bad.bgi", d.bytes);
    ProgramRun run = Inspect({"table", "bad.bgi", "-o", "bad.txt"}, dir);
    EXPECT_EQ(run.exit_code, 1) << d.what;
    EXPECT_EQ(run.out, "") << d.what;
    EXPECT_NE(run.err.find(d.message), std::string::npos) << d.what << ": " << run.err;
    // No case may create bad.txt, so a file left by an earlier one cannot hide a failure here.
    EXPECT_FALSE(test_support::Exists(folder.Path("bad.txt"))) << d.what;
  }
}

TEST(InspectCommandLineTest, HelpUsageAndBadInputGiveTheirExitCodes) {
  TempFolder folder;
  const std::string dir = folder.path();
  for (const char* command : {"list", "extract", "verify", "table", "timetable"}) {
    ProgramRun run = Inspect({command, "--help"}, dir);
    EXPECT_EQ(run.exit_code, 0) << command;
    // rfind with position 0 matches only at the start, so the usage line must come first in the
    // output.
    EXPECT_EQ(run.out.rfind(std::string("usage: sonbinder-inspect ") + command, 0), 0u) << run.out;
  }
  ProgramRun run = Inspect({"--help"}, dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("timetable PATH"), std::string::npos);
  // The wrong command lines, from here to the last one: no command, an unknown one, a missing
  // volume, an unknown option, no -o, a range that runs backwards and an option without its value.
  // The named x.qpk does not exist, which shows that usage errors come before any file is opened.
  EXPECT_EQ(Inspect({}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"dump"}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"list"}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"list", "--all", "x.qpk"}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"extract", "x.qpk"}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"extract", "x.qpk", "-o", "o", "--link", "9-2"}, dir).exit_code, 2);
  EXPECT_EQ(Inspect({"verify", "--script"}, dir).exit_code, 2);

  // A missing file is a problem with the input and not with the command line, so the code is 1.
  // The message begins with the file's name, without the program's name in front.
  run = Inspect({"list", "gone.qpk"}, dir);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("gone.qpk: cannot be opened: ", 0), 0u) << run.err;
  folder.Write("t.txt", "not a table");
  run = Inspect({"table", "t.txt"}, dir);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("t.txt: byte 0: neither a .wai table"), std::string::npos) << run.err;
  // The 17 bytes are four zero bytes, the nine of the name, three more and the zero that ends the
  // literal. The record begins at byte 4, the position the message gives, and has only 13 bytes.
  folder.Write("timetable.dat", std::string("\0\0\0\0se001.wav\0\1\2", 17));
  run = Inspect({"timetable", "."}, dir);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("timetable.dat: byte 4: the last record is cut short"), std::string::npos)
      << run.err;
}

}  // namespace
