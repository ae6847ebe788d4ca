// Whole runs with --report FILE.html: the page beside the JSON report, its
// path as the summary's last line, the messages of a failed run and of a
// check on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;
using test_support::ProgramRun;
using test_support::RunProgram;
using test_support::TempFolder;

// A tenth of a second of 16-bit mono: a 440 Hz sine, clipped above 1.
std::string Tone(double amplitude) {
  std::string samples;
  for (uint32_t i = 0; i < 4410; ++i) {
    double v = amplitude * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0);
    v = v > 1 ? 1 : v < -1 ? -1 : v;
    const int32_t q = v >= 1 ? 32767 : v <= -1 ? -32768 : static_cast<int32_t>(v * 32767);
    samples += Le16(static_cast<uint32_t>(q) & 0xFFFF);
  }
  return PcmWave(Format{1, 1, 44100, 16}, samples);
}

// A path as the program shows it: a Windows path with backslashes.
std::string Shown(std::string path) {
  if (path.size() > 1 && path[1] == ':') path = test_support::WithBackslashes(path);
  return path;
}

void Lay(const TempFolder& dir) {
  dir.Write("Dir.hed",
            "\"#SonBinder\"\r\n\"seWA.QPK\"\r\n\"a\", 1, \"se\\\", \"ogg\", 40, 0\r\n"
            "\"b\", 2, \"vo\\\", \"wav\", 0, 100\r\n");
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("se")));
  ASSERT_TRUE(test_support::CreateFolder(dir.Path("vo")));
  dir.Write("se/se001.wav", Tone(0.3));
  dir.Write("se/R&D '2'.wav", Tone(3.0));  // clipped
  dir.Write("vo/vo101.wav", Tone(0.3));
}

TEST(ReportPageRunTest, APageBesideTheJsonAndItsPathLast) {
  TempFolder dir;
  Lay(dir);
  const std::string page = dir.path() + "out.html";
  ProgramRun run = RunProgram({"--verbose", "--audio", "--report", dir.path() + "out.json",
                               "--report", page, dir.path() + "Dir.hed"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The summary ends with the page's path.
  const std::string last = "  report page " + Shown(page) + "\n";
  ASSERT_GE(run.err.size(), last.size());
  EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
  const std::string json = dir.Read("out.json");
  const std::string html = dir.Read("out.html");
  EXPECT_NE(json.find("\"name\": \"R&D '2'.wav\""), std::string::npos) << json;
  EXPECT_NE(html.find("<td>R&amp;D &#39;2&#39;.wav<td>"), std::string::npos);
  EXPECT_NE(html.find("<code>clipping</code>"), std::string::npos);
  EXPECT_NE(html.find("done, exit code 0"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>link name<td>seWA.QPK"), std::string::npos);
  // The rows' counts as the summary's.
  EXPECT_NE(html.find("<td>ogg<td>2<td>2<td>2<td>0<td>0<td>2<td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td>wav<td>1<td>1<td><td><td><td>1<td>"), std::string::npos);
  // No temporary is left beside them ("sonBinder.facts" stands only when
  // the sources were older than the run's second: it is left out).
  std::vector<std::string> names = dir.Names();
  names.erase(std::remove(names.begin(), names.end(), "sonBinder.facts"), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Dir.hed", "out.html", "out.json", "se", "seWA.qpk",
                                             "seWA.wai", "seWB.qpk", "sonBinder.audio",
                                             "sonBinder.lock", "vo"}));

  // Without a summary (standard error is no terminal), nothing is said.
  ProgramRun quiet = RunProgram({"--report", page, dir.path() + "Dir.hed"});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("report page"), std::string::npos) << quiet.err;
}

TEST(ReportPageRunTest, AFailedRunAndACheckNameTheirMessages) {
  TempFolder dir;
  Lay(dir);
  dir.Write("vo/vo102.wav", "RIFF");  // cut short
  const std::string page = dir.path() + "out.html";
  ProgramRun run = RunProgram({"--verbose", "--report", page, dir.path() + "Dir.hed"});
  EXPECT_EQ(run.exit_code, 1);
  const std::string html = dir.Read("out.html");
  EXPECT_NE(html.find("failed, exit code 1"), std::string::npos);
  EXPECT_NE(html.find("<ol class=errors><li>[vo\\vo102.wav]"), std::string::npos) << html;
  EXPECT_NE(run.err.find("  report page " + Shown(page) + "\n"), std::string::npos) << run.err;

  ProgramRun check = RunProgram({"--check", "--audio", "--report", page, dir.path() + "Dir.hed"});
  EXPECT_EQ(check.exit_code, 1);
  const std::string checked = dir.Read("out.html");
  EXPECT_NE(checked.find("a check (--check)"), std::string::npos);
  EXPECT_NE(checked.find("<ol class=errors><li>[vo\\vo102.wav]"), std::string::npos) << checked;
  // The audio problem is the file's own, not a second message.
  EXPECT_EQ(checked.find("<li>[se\\R&amp;D &#39;2&#39;.wav] clipping"), std::string::npos);
  EXPECT_NE(checked.find("<code>clipping</code>"), std::string::npos);

  // A page that cannot be written is an error; the run's outputs stand.
  ProgramRun unwritable =
      RunProgram({"--report", dir.path() + "missing/out.html", dir.path() + "Dir.hed"});
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_NE(unwritable.err.find("out.html"), std::string::npos) << unwritable.err;
}

}  // namespace
