// Whole runs with --audio and --report: the problems as lines (counted by
// --check, told per row in a run's summary), the limits file refused before
// anything is written, the report, and a run without the options unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/test_support.h"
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

}  // namespace
