// Whole runs with --audio and --report: the problems as lines (counted by
// --check, told per row in a run's summary), the limits file refused before
// anything is written, the report, and a run without the options unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "testing/test_support.h"
#include "testing/test_system.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::ProgramRun;
using test_support::RunProgram;
using test_support::TempFolder;

// One second of 16-bit stereo at 44100 Hz: a 440 Hz sine of `amplitude`
// (above 1: clipped at full scale) after `silent_frames` of silence.
std::string Tone(double amplitude, uint32_t silent_frames = 0) {
  std::string samples;
  for (uint32_t i = 0; i < 44100; ++i) {
    double v =
        i < silent_frames ? 0 : amplitude * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0);
    if (v > 1) v = 1;
    if (v < -1) v = -1;
    const int32_t q = v >= 1 ? 32767 : v <= -1 ? -32768 : static_cast<int32_t>(v * 32767);
    samples += Le16(static_cast<uint32_t>(q) & 0xFFFF) + Le16(static_cast<uint32_t>(q) & 0xFFFF);
  }
  return PcmWave(kStereo16, samples);
}

void Lay(const TempFolder& dir) {
  dir.Write("Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
            "\"b\", 2, \"vo\\\", \"wav\", 0, 100\r\n");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("vo")));
  dir.Write("se/se001.wav", Tone(0.3));
  dir.Write("se/se002.wav", Tone(3.0));             // clipped
  dir.Write("vo/vo001.wav", Tone(0.3, 44100 / 5));  // 200 ms before it sounds
}

const char kClipping[] = "[se\\se002.wav] clipping: ";
const char kTruePeak[] = "[se\\se002.wav] true_peak: ";
const char kHead[] = "[vo\\vo001.wav] head_silence: 200.0 ms before the first sound";

TEST(AudioRunTest, ProblemsAreLinesOfTheRunAndCountInTheCheck) {
  TempFolder dir;
  Lay(dir);
  ProgramRun plain_check = RunProgram({"--check", dir.path() + "Dir.hed"});
  EXPECT_EQ(plain_check.exit_code, 0) << plain_check.err;
  ProgramRun check = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find(kClipping), std::string::npos) << check.err;
  EXPECT_NE(check.err.find(kTruePeak), std::string::npos) << check.err;
  EXPECT_NE(check.err.find(kHead), std::string::npos) << check.err;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Dir.hed", "se", "vo"}))
      << "a check writes nothing";

  // A run without --audio says nothing of the sound.
  ProgramRun plain = RunProgram({"--verbose", dir.path() + "Dir.hed"});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("clipping"), std::string::npos);
  EXPECT_EQ(plain.err.find("audio"), std::string::npos);

  // With it, the problems are lines and the outcome stays.
  ProgramRun run = RunProgram({"--verbose", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find(kClipping), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(kHead), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(
                "row se\\ (ogg): 2 checked, 0 encoded, 2 current, 2 stored; audio: 2 problems\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("row vo\\ (wav): 1 checked, 1 stored; audio: 1 problem\n"),
            std::string::npos)
      << run.err;
}

TEST(AudioRunTest, LimitsFileRefusedBeforeAnythingIsWritten) {
  TempFolder dir;
  Lay(dir);
  dir.Write("sonbinder.ini", "[audio]\r\noff = clipping\r\n[row music\\]\r\n");
  ProgramRun run = RunProgram({"--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            test_support::Notice("[sonbinder.ini]の3行目: スクリプトにない行です: [row music\\]"));
  EXPECT_FALSE(test_support::Exists(dir.Path("seWA.qpk")));
  EXPECT_FALSE(test_support::Exists(dir.Path("se/ogg")));
  ProgramRun check = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(check.exit_code, 1);
  // Without --audio the file is not read.
  ProgramRun plain = RunProgram({dir.path() + "Dir.hed"});
  EXPECT_EQ(plain.exit_code, 0) << plain.err;

  // Mended: the clipping switched off for every row.
  dir.Write("sonbinder.ini",
            "[audio]\r\noff = clipping, true_peak\r\n[row vo\\]\r\nhead_silence_max_ms = 250\r\n");
  ProgramRun mended = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(mended.exit_code, 0) << mended.err;
}

TEST(AudioRunTest, ReportAfterARunAndACheck) {
  TempFolder dir;
  Lay(dir);
  ProgramRun run =
      RunProgram({"--audio", "--report", "report.json", dir.path() + "Dir.hed"}, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string json = dir.Read("report.json");
  EXPECT_EQ(json.rfind("{\"schema\": 1, \"script\": \"Dir.hed\", \"rows\": [\n", 0), 0u) << json;
  EXPECT_NE(json.find("{\"name\": \"se002.wav\", \"link\": 2, \"channels\": 2, \"rate\": 44100, "
                      "\"bits\": 16, \"seconds\": 1.000,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"action\": \"encoded\", \"problems\": [{\"kind\": \"clipping\""),
            std::string::npos);
  EXPECT_NE(json.find("\"action\": \"stored\", \"problems\": [{\"kind\": \"head_silence\""),
            std::string::npos);
  EXPECT_NE(json.find("\"table\": {\"name\": \"seWA.wai\", \"written\": true}"), std::string::npos);

  // A report without --audio carries no measurements; one that cannot be
  // written fails the run and leaves its outputs.
  ProgramRun plain = RunProgram({"--report", "plain.json", dir.path() + "Dir.hed"}, dir.path());
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(dir.Read("plain.json").find("lufs"), std::string::npos);
  EXPECT_NE(dir.Read("plain.json").find("\"action\": \"current\""), std::string::npos);
  ProgramRun failed =
      RunProgram({"--report", "missing/r.json", dir.path() + "Dir.hed"}, dir.path());
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find(platform::Cp932ToUtf8ForDisplay("レポートを書き込めません")),
            std::string::npos)
      << failed.err;
  EXPECT_TRUE(test_support::Exists(dir.Path("seWA.qpk")));

  ProgramRun check = RunProgram(
      {"--check", "--audio", "--report", "check.json", dir.path() + "Dir.hed"}, dir.path());
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(dir.Read("check.json").find("\"volumes\": [],\n \"table\": null}"), std::string::npos);
}

TEST(AudioRunTest, ASourceCutShortGetsTodaysMessage) {
  TempFolder dir;
  Lay(dir);
  const std::string whole = Tone(0.3);
  dir.Write("vo/vo002.wav", whole.substr(0, whole.size() / 2));
  const std::string message = "[vo\\vo002.wav] dataチャンク解析中にエラーが発生しました";
  ProgramRun check = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.err.find(platform::Cp932ToUtf8ForDisplay(message)), std::string::npos)
      << check.err;
  ProgramRun run = RunProgram({"--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(platform::Cp932ToUtf8ForDisplay(message)), std::string::npos) << run.err;
}

// se001.wav's bytes swapped for a clipped tone of the same size at the
// same time: only a file that is measured again shows the clipping.
void SwapKeepingSizeAndTime(const TempFolder& dir) {
  const std::string path = dir.Path("se/se001.wav");
  const uint64_t file_time = test_support::ModificationFileTime(path);
  ASSERT_EQ(Tone(3.0).size(), dir.Read("se/se001.wav").size());
  dir.Write("se/se001.wav", Tone(3.0));
  // 100 ns units since 1601 back to seconds and nanoseconds since 1970.
  const uint64_t since_1970 = file_time - 116444736000000000ull;
  ASSERT_TRUE(test_support::SetModificationTime(path, static_cast<int64_t>(since_1970 / 10000000),
                                                static_cast<int32_t>(since_1970 % 10000000) * 100));
  ASSERT_EQ(test_support::ModificationFileTime(path), file_time);
}

const char kClippingOfTheFirst[] = "[se\\se001.wav] clipping: ";

TEST(AudioRunTest, EachFileIsMeasuredOnceAndRemembered) {
  TempFolder dir;
  Lay(dir);
  // A run without --audio remembers nothing.
  ASSERT_EQ(RunProgram({dir.path() + "Dir.hed"}).exit_code, 0);
  EXPECT_FALSE(test_support::Exists(dir.Path("sonBinder.audio")));
  ProgramRun first = RunProgram({"--audio", dir.path() + "Dir.hed"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(test_support::Exists(dir.Path("sonBinder.audio")));
  const std::string remembered = dir.Read("sonBinder.audio");
  EXPECT_EQ(remembered.substr(0, 8), "SBAUDIO1");
  const uint64_t remembered_time = test_support::ModificationFileTime(dir.Path("sonBinder.audio"));

  // Unchanged in size and time, a file is not measured again: neither the
  // rerun nor the check sees the new bytes, and neither writes the file.
  SwapKeepingSizeAndTime(dir);
  ProgramRun rerun = RunProgram({"--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(rerun.out, first.out);
  EXPECT_EQ(rerun.out.find(kClippingOfTheFirst), std::string::npos) << rerun.out;
  ProgramRun check = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_EQ(check.err.find(kClippingOfTheFirst), std::string::npos) << check.err;
  EXPECT_NE(check.err.find(kClipping), std::string::npos) << check.err;
  EXPECT_EQ(dir.Read("sonBinder.audio"), remembered);
  EXPECT_EQ(test_support::ModificationFileTime(dir.Path("sonBinder.audio")), remembered_time);

  // Another silence level is another measurement.
  dir.Write("sonbinder.ini", "[row se\\]\r\nsilence_dbfs = -70\r\n");
  ProgramRun quieter = RunProgram({"--audio", dir.path() + "Dir.hed"});
  EXPECT_NE(quieter.out.find(kClippingOfTheFirst), std::string::npos) << quieter.out;
  EXPECT_NE(dir.Read("sonBinder.audio"), remembered);
  ASSERT_EQ(std::remove(dir.Path("sonbinder.ini").c_str()), 0);

  // A damaged file is not trusted: everything is measured again, and the
  // file written anew. --rebuild measures again too.
  SwapKeepingSizeAndTime(dir);
  ASSERT_EQ(RunProgram({dir.path() + "Dir.hed"}).exit_code, 0);
  std::string damaged = dir.Read("sonBinder.audio");
  damaged[damaged.size() - 3] ^= 0x40;
  dir.Write("sonBinder.audio", damaged);
  ProgramRun after_damage = RunProgram({"--check", "--audio", dir.path() + "Dir.hed"});
  EXPECT_NE(after_damage.err.find(kClippingOfTheFirst), std::string::npos) << after_damage.err;
  EXPECT_EQ(dir.Read("sonBinder.audio"), damaged) << "a check writes nothing";
  ProgramRun rewritten = RunProgram({"--audio", dir.path() + "Dir.hed"});
  EXPECT_NE(rewritten.out.find(kClippingOfTheFirst), std::string::npos) << rewritten.out;
  EXPECT_EQ(dir.Read("sonBinder.audio").substr(0, 8), "SBAUDIO1");
  EXPECT_NE(dir.Read("sonBinder.audio"), damaged);
}

// The measurements are those of one file at a time, whatever --jobs is, and
// a file taken from the encode cache (no image read: measured from the
// file) measures as one encoded.
TEST(AudioRunTest, ThreadsAndTheCacheMeasureAsOneFileAtATime) {
  TempFolder cache;
  ASSERT_TRUE(test_support::CreateFolder(cache.Path("c")));
  std::vector<std::string> reports;
  std::vector<std::string> outs;
  struct Case {
    const char* jobs;
    bool with_cache;
  };
  for (const Case& c : {Case{"1", false}, Case{"4", false}, Case{"4", true}, Case{"4", true}}) {
    SCOPED_TRACE(testing::Message() << "--jobs " << c.jobs << ", cache " << c.with_cache);
    TempFolder dir;
    Lay(dir);
    for (int i = 3; i <= 9; ++i) {
      dir.Write("se/se00" + std::to_string(i) + ".wav", Tone(0.1 * i, 4410 * (i - 3)));
      dir.Write("vo/vo00" + std::to_string(i) + ".wav", Tone(0.05 * i));
    }
    std::vector<std::string> args = {"--jobs", c.jobs, "--audio", "--report", "r.json"};
    if (c.with_cache) args.insert(args.end(), {"--cache", cache.Path("c")});
    args.push_back(dir.path() + "Dir.hed");
    ProgramRun run = RunProgram(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    outs.push_back(run.out);
    std::string json = dir.Read("r.json");
    // The second run with the cache takes every Ogg file from it.
    EXPECT_EQ(json.find("\"action\": \"encoded\"") == std::string::npos, reports.size() == 3)
        << json;
    for (size_t at; (at = json.find("\"from cache\"")) != std::string::npos;) {
      json.replace(at, 12, "\"encoded\"");
    }
    reports.push_back(json);
  }
  EXPECT_NE(reports[3].find("\"lufs\": -"), std::string::npos) << reports[3];
  for (size_t i = 1; i < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outs[i], outs[0]);
    EXPECT_EQ(reports[i], reports[0]);
  }
}

}  // namespace
