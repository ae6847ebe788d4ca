/*
 * Compares the JSON report with literal text and writes a report into a real folder. Sample()
 * packs the edge cases of the format into two files: a measured one in an Ogg row and an
 * unmeasured one in a WAV row. The comparison of the whole text fixes key order, spaces and line
 * breaks along with the values, so an intended change of layout has to be made here too.
 */
#include "app/report_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "testing/test_support.h"

namespace {

RunReport Sample() {
  RunReport report;
  report.script = "Dir.hed";
  ReportRow se;
  se.folder = "se\\";
  se.ogg = true;
  ReportFile a;
  // The backslash is the second byte of the first character; if it were escaped before the
  // conversion, the name would come out wrong.
  a.name = "\x95\\\x8c\xbb.wav";  // 表現.wav
  a.link = 1;
  a.wav_bytes = 88244;
  a.has_ogg = true;
  a.ogg_bytes = 4316;
  a.action = "encoded";
  a.measured = true;
  a.audio.channels = 2;
  a.audio.sample_rate = 44100;
  a.audio.bits_per_sample = 16;
  a.audio.seconds = 0.5;
  // Rounds to -20.000 at three decimals.
  a.audio.lufs = -20.00049;
  a.audio.max_momentary_lufs = -19.5;
  // Would print as -0.000; ReportLevelText turns that into 0.000.
  a.audio.true_peak_dbtp = -0.0001;
  a.audio.sample_peak_dbfs = -0.25;
  a.audio.clip_run = {4, 0};
  // The level with no value is expected as null inside the array, so the second channel keeps its
  // place.
  a.audio.dc_offset_dbfs = {-std::numeric_limits<double>::infinity(), -80.125};
  a.audio.head_silence_ms = 0;
  a.audio.tail_silence_ms = 12.5;
  // The quotes within the text have to come out escaped.
  a.problems.push_back({AudioProblemKind::kClipping, "clipping: \"4\" in channel 1"});
  se.files.push_back(a);
  report.rows.push_back(se);
  ReportRow voice;
  voice.folder = "voice\\";
  // Not measured and without an Ogg file: the expected object has no level keys and no problems,
  // and its ogg_bytes is null.
  ReportFile b;
  b.name = "v01.wav";
  b.link = 101;
  b.wav_bytes = 1000;
  b.action = "stored";
  voice.files.push_back(b);
  report.rows.push_back(voice);
  report.volumes.push_back({"soundWA.qpk", 175376, true});
  report.volumes.push_back({"soundWB.qpk", 2048, false});
  report.has_table = true;
  report.table_name = "soundWA.wai";
  report.table_written = false;
  return report;
}

TEST(ReportJsonTest, SchemaOne) {
  EXPECT_EQ(FormatReportJson(Sample()),
            "{\"schema\": 1, \"script\": \"Dir.hed\", \"rows\": [\n"
            "  {\"folder\": \"se\\\\\", \"kind\": \"ogg\", \"files\": [\n"
            "    {\"name\": \"\xe8\xa1\xa8\xe7\x8f\xbe.wav\", \"link\": 1, \"channels\": 2, "
            "\"rate\": 44100, \"bits\": 16, \"seconds\": 0.500, \"lufs\": -20.000, "
            "\"max_momentary_lufs\": -19.500, \"true_peak_dbtp\": 0.000, "
            "\"sample_peak_dbfs\": -0.250, \"clip_run\": [4, 0], "
            "\"dc_offset_dbfs\": [null, -80.125], \"head_silence_ms\": 0.000, "
            "\"tail_silence_ms\": 12.500, \"wav_bytes\": 88244, \"ogg_bytes\": 4316, "
            "\"action\": \"encoded\", \"problems\": [{\"kind\": \"clipping\", "
            "\"text\": \"clipping: \\\"4\\\" in channel 1\"}]}]},\n"
            "  {\"folder\": \"voice\\\\\", \"kind\": \"wav\", \"files\": [\n"
            "    {\"name\": \"v01.wav\", \"link\": 101, \"wav_bytes\": 1000, \"ogg_bytes\": null, "
            "\"action\": \"stored\"}]}],\n"
            " \"volumes\": [{\"name\": \"soundWA.qpk\", \"bytes\": 175376, \"written\": true}, "
            "{\"name\": \"soundWB.qpk\", \"bytes\": 2048, \"written\": false}],\n"
            " \"table\": {\"name\": \"soundWA.wai\", \"written\": false}}\n");
}

TEST(ReportJsonTest, ACheckHasNoVolumesNorTableAndNamesWithoutCp932FormAreEscaped) {
  // Filled in no further than the script, one row and one file name, so action, volumes and table
  // show how fields left unset are written.
  RunReport report;
  report.script = "Dir.hed";
  ReportRow row;
  row.folder = "se\\";
  ReportFile file;
  file.name = "\x85\x40\x01.wav";  // no character, then a control byte
  row.files.push_back(file);
  report.rows.push_back(row);
  const std::string json = FormatReportJson(report);
  // Shown as \xNN text, and the control byte as a JSON escape.
  EXPECT_NE(json.find("\"name\": \"\\\\x85\\\\x40\\u0001.wav\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"action\": null"), std::string::npos);
  EXPECT_NE(json.find("\"volumes\": [],\n \"table\": null}"), std::string::npos) << json;
}

TEST(ReportJsonTest, WrittenUnderATemporaryNameAndRenamed) {
  test_support::TempFolder dir;
  // Makes the bare names below land in the temporary folder. Declared after dir, it is destroyed
  // first, while dir still exists.
  test_support::ScopedCurrentFolder inside(dir.path());
  ASSERT_TRUE(WriteReportFile("report.json", "{}\n"));
  EXPECT_EQ(dir.Read("report.json"), "{}\n");
  // The exact list shows that no file under a temporary name is left beside the report.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"report.json"});
  // A folder that is not there: an error, nothing left behind.
  EXPECT_FALSE(WriteReportFile("missing/report.json", "{}\n"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"report.json"});
}

}  // namespace
