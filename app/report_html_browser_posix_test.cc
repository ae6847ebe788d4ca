// The report page in a real browser: headless Chromium loads it from disk
// with the network off, runs its script, and shows what a person sees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_html.h"
#include "app/report_json.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"

namespace {

// The browser on PATH, or empty.
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return std::string();
}

struct BrowserRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the browser on the page at `page` (a file of `folder`) with the
// network off and a new empty profile; `mode` is "--dump-dom" or a
// "--screenshot=..." argument.
BrowserRun RunChromium(const std::string& chromium, const std::string& folder,
                       const std::string& page, const std::string& mode) {
  const std::string profile =
      folder + "profile-" + std::to_string(::getpid()) + (mode == "--dump-dom" ? "-d" : "-s");
  std::string command = "timeout 60 '" + chromium +
                        "' --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update"
                        " --disable-sync --host-resolver-rules='MAP * ~NOTFOUND'"
                        " --enable-logging=stderr --v=0 --window-size=1280,1800"
                        " --user-data-dir='" +
                        profile + "'";
  // The sandbox cannot start for root; for anyone else it stays on.
  if (::geteuid() == 0) command += " --no-sandbox";
  command += " " + mode + " 'file://" + page + "' 2>'" + folder + "stderr.txt'";
  BrowserRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof(block), pipe)) > 0) run.out.append(block, got);
  run.status = ::pclose(pipe);
  run.err = test_support::ReadWholeFile(folder + "stderr.txt");
  test_support::RemoveTree(profile + "/");
  return run;
}

// What a console line of the page looks like in the browser's log.
bool HasConsoleMessage(const std::string& log) {
  return log.find(":CONSOLE") != std::string::npos || log.find("Uncaught") != std::string::npos;
}

// Text as the browser serialises a text node: & < > as references.
std::string AsDomText(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string FromDomText(std::string text) {
  for (const auto& pair : {std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"),
                           std::make_pair("&quot;", "\""), std::make_pair("&amp;", "&")}) {
    for (size_t at = text.find(pair.first); at != std::string::npos;
         at = text.find(pair.first, at + 1)) {
      text.replace(at, std::string(pair.first).size(), pair.second);
    }
  }
  return text;
}

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// A run of two rows: names that need escaping, a silent file, problems, an
// empty row.
RunReport Model() {
  RunReport report;
  report.script = "Dir.hed";
  report.script_path = "/project/Dir.hed";
  report.link_name = "soundWA.QPK";
  report.started = "2026-01-02 03:04:05 UTC";
  report.audio = true;
  report.outcome = "done";
  report.seconds = 1.25;
  report.errors.push_back("[se\\a<b>.wav] a message & its detail");
  ReportRow row;
  row.folder = "se\\";
  row.ogg = true;
  row.has_counts = true;
  row.counts = {12, 10, 0, 2, 12};
  row.has_limits = true;
  row.limits.has_loudness_max = true;
  row.limits.loudness_max_lufs = -16;
  const char* names[] = {"a<b>.wav",
                         "R&D.wav",
                         "it's \"x\".wav",
                         "\x95\\\x8c\xbb.wav" /* 表現 */,
                         "\x83\x5c.wav" /* ソ */,
                         "s06.wav",
                         "s07.wav",
                         "s08.wav",
                         "s09.wav",
                         "s10.wav",
                         "s11.wav",
                         "s12.wav"};
  for (int i = 0; i < 12; ++i) {
    ReportFile file;
    file.name = names[i];
    file.link = i + 1;
    file.wav_bytes = 20000 + static_cast<uint64_t>(i) * 1537;
    file.has_ogg = true;
    file.ogg_bytes = 3000 + static_cast<uint64_t>((i * 7) % 12) * 411;
    file.action = i < 10 ? "encoded" : "current";
    file.measured = true;
    file.audio.channels = 1 + i % 2;
    file.audio.sample_rate = i % 3 == 0 ? 22050 : 44100;
    file.audio.bits_per_sample = 16;
    file.audio.seconds = 0.3 + 0.125 * ((i * 5) % 12);
    // Loudness out of order, so that sorting shows.
    file.audio.lufs = i == 5 ? kMinusInfinity : -24 + ((i * 7) % 12) * 0.75;
    file.audio.max_momentary_lufs = file.audio.lufs + 1.5;
    file.audio.true_peak_dbtp = -6 + ((i * 5) % 12) * 0.5;
    file.audio.sample_peak_dbfs = file.audio.true_peak_dbtp - 0.125;
    file.audio.clip_run.assign(file.audio.channels, 0);
    file.audio.dc_offset_dbfs.assign(file.audio.channels, -70.5 + i);
    if (file.audio.channels == 2) file.audio.dc_offset_dbfs[1] = kMinusInfinity;
    file.audio.head_silence_ms = 1.5 * i;
    file.audio.tail_silence_ms = 100 + i;
    if (file.audio.true_peak_dbtp > -1) {
      file.problems.push_back({AudioProblemKind::kTruePeak, "true_peak: above -1.00 dBTP"});
    }
    if (file.audio.lufs > -16) {
      file.problems.push_back({AudioProblemKind::kLoudness, "loudness: above -16.00 LUFS"});
    }
    row.files.push_back(file);
  }
  report.rows.push_back(row);
  ReportRow empty;
  empty.folder = "voice\\";
  report.rows.push_back(empty);
  report.volumes.push_back({"soundWA.qpk", 175376, true});
  report.has_table = true;
  report.table_name = "soundWA.wai";
  report.table_written = true;
  return report;
}

// Each file of the JSON report as the cells its table row shows, read from
// the JSON text alone: "#", name, link, seconds, format, action, bytes and
// levels ("null" levels shown as −∞), the problems' kinds.
std::vector<std::vector<std::string>> RowsFromJson(const std::string& json) {
  const std::regex file(
      "\\{\"name\": \"((?:[^\"\\\\]|\\\\.)*)\", \"link\": (\\d+), \"channels\": (\\d+), "
      "\"rate\": (\\d+), \"bits\": (\\d+), \"seconds\": ([^,]+), \"lufs\": ([^,]+), "
      "\"max_momentary_lufs\": ([^,]+), \"true_peak_dbtp\": ([^,]+), "
      "\"sample_peak_dbfs\": ([^,]+), \"clip_run\": \\[([^\\]]*)\\], "
      "\"dc_offset_dbfs\": \\[([^\\]]*)\\], \"head_silence_ms\": ([^,]+), "
      "\"tail_silence_ms\": ([^,]+), \"wav_bytes\": (\\d+), \"ogg_bytes\": (\\d+), "
      "\"action\": \"([^\"]*)\", \"problems\": \\[([^\\]]*)\\]\\}");
  const std::string minus_infinity = "\xE2\x88\x92\xE2\x88\x9E";
  auto level = [&](const std::string& v) { return v == "null" ? minus_infinity : v; };
  auto list = [&](std::string v) {
    std::string out;
    std::stringstream parts(v);
    std::string part;
    while (std::getline(parts, part, ',')) {
      if (!part.empty() && part[0] == ' ') part.erase(0, 1);
      out += (out.empty() ? "" : " ") + level(part);
    }
    return out;
  };
  std::vector<std::vector<std::string>> rows;
  for (std::sregex_iterator it(json.begin(), json.end(), file), end; it != end; ++it) {
    const std::smatch& m = *it;
    std::string name = m[1];
    for (size_t at = name.find("\\\""); at != std::string::npos; at = name.find("\\\"", at)) {
      name.replace(at, 2, "\"");
    }
    std::string kinds;
    const std::string problems = m[18];
    const std::regex kind("\"kind\": \"([a-z_]+)\"");
    for (std::sregex_iterator k(problems.begin(), problems.end(), kind), e; k != e; ++k) {
      kinds += (kinds.empty() ? "" : " ") + (*k)[1].str();
    }
    rows.push_back({std::to_string(rows.size() + 1), name, m[2], m[6],
                    m[3].str() + "/" + m[4].str() + "/" + m[5].str(), m[17], m[15], m[16],
                    level(m[7]), level(m[8]), level(m[9]), level(m[10]), list(m[11]), list(m[12]),
                    level(m[13]), level(m[14]), kinds});
  }
  return rows;
}

// Run after the page's own script: reads the first table as rendered,
// sorts it by loudness both ways, filters it to the problems, follows a
// chart's link, and writes what it saw into the page as lines of tabs.
const char kHarness[] = R"JS(<script>
(function () {
  var lines = [];
  var table = document.querySelector("table.files");
  function cells(row) {
    return Array.prototype.map.call(row.cells, function (c) {
      return c.textContent.replace(/\u202f/g, "");
    });
  }
  function names() {
    return Array.prototype.map.call(table.tBodies[0].rows, function (r) { return r.cells[1].textContent; });
  }
  Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {
    lines.push(["ROW"].concat(cells(row)).join("\t"));
  });
  var heads = table.tHead.rows[0].cells, lufs = -1;
  for (var i = 0; i < heads.length; ++i) if (heads[i].textContent === "LUFS") lufs = i;
  heads[lufs].click();
  lines.push(["ASC", heads[lufs].getAttribute("aria-sort")].concat(names()).join("\t"));
  heads[lufs].click();
  lines.push(["DESC", heads[lufs].getAttribute("aria-sort")].concat(names()).join("\t"));
  table.parentNode.querySelector("input.only").click();
  var plain = Array.prototype.filter.call(table.tBodies[0].rows, function (r) {
    return !r.classList.contains("p");
  }).length;
  lines.push(["ONLY", String(plain)].concat(names()).join("\t"));
  table.parentNode.querySelector("input.only").click();
  lines.push(["ALL", String(table.tBodies[0].rows.length)].join("\t"));
  var pre = document.createElement("pre");
  pre.id = "harness";
  pre.textContent = lines.join("\n");
  document.body.appendChild(pre);
})();
</script>)JS";

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, at)) parts.push_back(part);
  return parts;
}

TEST(ReportHtmlBrowserTest, ChromiumShowsEveryFileSortsFiltersAndLogsNothing) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not on PATH (tools/setup.sh installs it)";
  test_support::TempFolder dir;
  const RunReport model = Model();
  const std::string page = FormatReportHtml(model);
  const std::string json = FormatReportJson(model);
  dir.Write("report.html", page);
  std::string harness = page;
  harness.insert(harness.rfind("</body>"), kHarness);
  dir.Write("harness.html", harness);

  const BrowserRun run = RunChromium(chromium, dir.path(), dir.Path("harness.html"), "--dump-dom");
  ASSERT_EQ(run.status, 0);
  EXPECT_FALSE(HasConsoleMessage(run.err)) << run.err;
  const size_t begin = run.out.find("<pre id=\"harness\">");
  ASSERT_NE(begin, std::string::npos) << run.out.substr(0, 2000) << run.err;
  const size_t end = run.out.find("</pre>", begin);
  const std::vector<std::string> lines =
      Split(FromDomText(run.out.substr(begin + 18, end - begin - 18)), '\n');

  // Every file name, as the DOM holds it, and each row's cells as the JSON
  // report has its numbers.
  for (const ReportFile& file : model.rows[0].files) {
    std::string utf8;
    ASSERT_TRUE(platform::Cp932ToUtf8(file.name.GetText(), &utf8));
    EXPECT_NE(run.out.find(AsDomText(utf8)), std::string::npos) << utf8;
  }
  const std::vector<std::vector<std::string>> expected = RowsFromJson(json);
  ASSERT_EQ(expected.size(), 12u) << json;
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> ascending, descending, only, all;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::vector<std::string> parts = Split(line, '\t');
    if (line.back() == '\t') parts.push_back("");  // an empty last cell
    const std::string tag = parts.front();
    parts.erase(parts.begin());
    if (tag == "ROW") shown.push_back(parts);
    if (tag == "ASC") ascending = parts;
    if (tag == "DESC") descending = parts;
    if (tag == "ONLY") only = parts;
    if (tag == "ALL") all = parts;
  }
  EXPECT_EQ(shown, expected);

  // Sorted by loudness: the files in the order of their values, the silent
  // file's minus infinity lowest.
  std::vector<std::pair<double, std::string>> by_lufs;
  for (const std::vector<std::string>& row : expected) {
    by_lufs.push_back({row[8] == "\xE2\x88\x92\xE2\x88\x9E" ? -1e300 : std::stod(row[8]), row[1]});
  }
  std::stable_sort(by_lufs.begin(), by_lufs.end());
  std::vector<std::string> up = {"ascending"};
  std::vector<std::string> down = {"descending"};
  for (const auto& entry : by_lufs) up.push_back(entry.second);
  for (auto it = by_lufs.rbegin(); it != by_lufs.rend(); ++it) down.push_back(it->second);
  ASSERT_EQ(up[1], "s06.wav");
  EXPECT_EQ(ascending, up);
  EXPECT_EQ(descending, down);

  // "problems only": the files with problems, in their order, and no other.
  std::vector<std::string> with_problems = {"0"};
  for (const std::vector<std::string>& row : expected) {
    if (!row[16].empty()) with_problems.push_back(row[1]);
  }
  ASSERT_GT(with_problems.size(), 1u);
  ASSERT_LT(with_problems.size(), 13u);
  EXPECT_EQ(only, with_problems);
  EXPECT_EQ(all, std::vector<std::string>{"12"});

  // The page itself, as a person sees it: kept beside the test programs.
  const std::string shot = test_support::BinFolder() + "report-page-test.png";
  const BrowserRun picture =
      RunChromium(chromium, dir.path(), dir.Path("report.html"), "--screenshot=" + shot);
  EXPECT_FALSE(HasConsoleMessage(picture.err)) << picture.err;
  struct stat facts = {};
  ASSERT_EQ(::stat(shot.c_str(), &facts), 0) << picture.err;
  EXPECT_GT(facts.st_size, 20000) << shot;
  std::printf("screenshot of the page: %s\n", shot.c_str());
}

}  // namespace
