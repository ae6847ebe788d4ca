/*
 * Checks the HTML report page by building a RunReport in memory, formatting it and searching the
 * text for exact fragments, so a change of markup, attribute order or spacing fails here too. The
 * page tests start from Sample(), a finished run of one Ogg row with a good and a bad file, and
 * alter the fields they are about. ManyFiles() grows the same model to sizes where the page folds
 * its tables and turns marks into histograms. Grouped byte counts in the fragments hold U+202F
 * between the groups, as HtmlBytes writes it.
 */
#include "app/report_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/report_html_text.h"
#include "app/report_json.h"

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// Moves on by one character after a hit, not by the length of `part`, so overlapping occurrences
// would count too; the markup searched for here cannot overlap itself.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The momentary level and the sample peak follow from the two arguments, so the expected text can
// be worked out by hand: lufs -18.5 and peak 0.5 give -18.000 and 0.250. Both are exact binary
// fractions, so rounding plays no part.
ReportFile Measured(const char* name, int32_t link, double lufs, double peak) {
  ReportFile file;
  file.name = name;
  file.link = link;
  file.wav_bytes = 88244;
  file.has_ogg = true;
  file.ogg_bytes = 4316;
  file.action = "encoded";
  file.measured = true;
  file.audio.channels = 2;
  file.audio.sample_rate = 44100;
  file.audio.bits_per_sample = 16;
  file.audio.seconds = 0.5;
  file.audio.lufs = lufs;
  file.audio.max_momentary_lufs = lufs + 0.5;
  file.audio.true_peak_dbtp = peak;
  file.audio.sample_peak_dbfs = peak - 0.25;
  file.audio.clip_run = {4, 0};
  // Minus infinity is a level with no value: the page shows it as a minus and an infinity sign,
  // the JSON as null.
  file.audio.dc_offset_dbfs = {kMinusInfinity, -80.125};
  file.audio.head_silence_ms = 0;
  file.audio.tail_silence_ms = 12.5;
  return file;
}

// The problems of the second file are written in by hand; nothing here measures or compares with
// the limits, so levels, limits and problem texts have to be kept in step when one of them
// changes.
RunReport Sample() {
  RunReport report;
  report.script = "Dir.hed";
  report.script_path = "/work/project/Dir.hed";
  report.link_name = "soundWA.QPK";
  report.started = "2026-01-02 03:04:05 UTC";
  report.audio = true;
  report.seconds = 0.42;
  ReportRow se;
  se.folder = "se\\";
  se.ogg = true;
  se.has_counts = true;
  // The table of rows shows these in the same order, right after the number of files.
  se.counts = {2, 1, 0, 1, 2};
  se.has_limits = true;
  se.limits.has_loudness_max = true;
  se.limits.loudness_max_lufs = -20;
  se.files.push_back(Measured("se001.wav", 1, -23.25, -3));
  ReportFile loud = Measured("se002.wav", 2, -18.5, 0.5);
  loud.problems.push_back({AudioProblemKind::kTruePeak, "true_peak: 0.50 dBTP, above -1.00 dBTP"});
  loud.problems.push_back({AudioProblemKind::kLoudness, "loudness: -18.50 LUFS, above -20.00"});
  se.files.push_back(loud);
  report.rows.push_back(se);
  report.volumes.push_back({"soundWA.qpk", 175376, true});
  report.has_table = true;
  report.table_name = "soundWA.wai";
  report.table_written = true;
  return report;
}

struct EscapeCase {
  const char* cp932;
  const char* html;
};

// Names arrive as CP932, so conversion has to come before escaping: the second byte of both 0x95
// 0x5C and 0x83 0x5C would read as a backslash if taken alone. A byte pair with no character comes
// out as visible \xNN text, as a control byte does. The last case looks like a character reference
// and is escaped once more, since a name is text and not markup.
TEST(ReportHtmlTest, NamesAreEscapedAsHtmlText) {
  const EscapeCase cases[] = {
      {"a<b>.wav", "a&lt;b&gt;.wav"},
      {"R&D.wav", "R&amp;D.wav"},
      {"say \"hi\" 'x'.wav", "say &quot;hi&quot; &#39;x&#39;.wav"},
      {"\x95\\\x8c\xbb.wav", "\xe8\xa1\xa8\xe7\x8f\xbe.wav"},          // 表現.wav
      {"\x83\x5c\x83\x8a.wav", "\xe3\x82\xbd\xe3\x83\xaa.wav"},        // ソリ: 0x5C trail byte
      {"<\x95\\\x8c\xbb&>", "&lt;\xe8\xa1\xa8\xe7\x8f\xbe&amp;&gt;"},  // <表現&>
      {"\x85\x40.wav", "\\x85\\x40.wav"},                              // no character
      {"a\x01\x7f.wav", "a\\x01\\x7F.wav"},                            // control bytes
      {"&amp;", "&amp;amp;"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(HtmlText(CString(c.cp932)), c.html) << c.cp932;
  }
}

TEST(ReportHtmlTest, ANameCannotBreakOutOfItsCell) {
  RunReport report = Sample();
  // Closes the cell, opens a script and carries a quote, which would also end a quoted attribute
  // value.
  report.rows[0].files[0].name = "</td><script>alert(1)</script>\".wav";
  // The [ and v near the end are second bytes of two-byte characters, so a message, like a name,
  // must be converted as a whole before single bytes are looked at.
  report.errors.push_back("[se\\<b>.wav] \x83\x8b\x81[\x83v");  // ループ
  const std::string page = FormatReportHtml(report);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;&quot;.wav"),
            std::string::npos);
  EXPECT_NE(page.find("<li>[se\\&lt;b&gt;.wav] \xe3\x83\xab\xe3\x83\xbc\xe3\x83\x97"),
            std::string::npos);
  // The page's own script is the only one.
  EXPECT_EQ(Count(page, "<script"), 1u);
}

TEST(ReportHtmlTest, ByteCountsInGroupsOfThree) {
  // The literals break off after \xAF because a hex escape takes in all the hex digits that
  // follow: \xAF000 would be one number, too large for a char.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000,
       "1\xE2\x80\xAF"
       "000"},
      {175376,
       "175\xE2\x80\xAF"
       "376"},
      {1234567,
       "1\xE2\x80\xAF"
       "234\xE2\x80\xAF"
       "567"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlBytes(c.first), c.second) << c.first;
}

TEST(ReportHtmlTest, APageWithAudioHoldsTheRunTheNumbersAndTheProblems) {
  const RunReport report = Sample();
  const std::string page = FormatReportHtml(report);
  EXPECT_EQ(page.compare(0, 15, "<!DOCTYPE html>"), 0);
  EXPECT_NE(page.find("<meta charset=utf-8>"), std::string::npos);
  // Nothing from anywhere else: no source, link or import of a resource.
  for (const char* outside : {"src=", "http:", "https:", "@import", "<link", "url(http"}) {
    // A namespace attribute on the SVG would fail this as well; SVG inline in HTML needs none.
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  for (const char* fact : {"/work/project/Dir.hed", "soundWA.QPK", "2026-01-02 03:04:05 UTC",
                           "done, exit code 0", "0.42 s", "audio measured (--audio)"}) {
    EXPECT_NE(page.find(fact), std::string::npos) << fact;
  }
  // The file's numbers as the JSON writes them.
  EXPECT_NE(page.find("<tr id=f1-2 class=p><td>2<td>se002.wav<td>2<td>0.500<td>2/44100/16"
                      "<td>encoded<td>88\xE2\x80\xAF"
                      "244<td>4\xE2\x80\xAF"
                      "316<td>-18.500"
                      "<td>-18.000<td>0.500<td>0.250<td>4 0<td>\xE2\x88\x92\xE2\x88\x9E -80.125"
                      "<td>0.000<td>12.500<td>true_peak loudness\n"),
            std::string::npos)
      << page;
  const std::string json = FormatReportJson(report);
  for (const char* number : {"-18.500", "-18.000", "0.250", "12.500", "-80.125", "-23.250"}) {
    // Asserting on the JSON first shows that the number is one the model yields, so a miss in the
    // next line means that the two writers differ.
    ASSERT_NE(json.find(number), std::string::npos) << number;
    EXPECT_NE(page.find(number), std::string::npos) << number;
  }
  // The problems first, each linking to its file's row.
  const size_t problems = page.find("<h2 id=problems>Problems (2)</h2>");
  ASSERT_NE(problems, std::string::npos);
  EXPECT_LT(problems, page.find("<section id=r1>"));
  EXPECT_NE(page.find("<p><code>true_peak</code> 1, <code>loudness</code> 1</p>\n"
                      "<details id=problem-list open>"),
            std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#f1-2\">se\\se002.wav</a> <code>true_peak</code> "
                      "0.50 dBTP, above -1.00 dBTP\n"),
            std::string::npos);
  // The row's counts and bytes.
  EXPECT_NE(page.find("<td>ogg<td>2<td>2<td>1<td>0<td>1<td>2<td>176\xE2\x80\xAF"
                      "488<td>8\xE2\x80\xAF"
                      "632<td>2"),
            std::string::npos);
  // Four charts, every file a mark linking to its row; the file with a
  // problem a triangle; the limit dashed and labelled, the median labelled.
  EXPECT_EQ(Count(page, "<figure class=chart>"), 4u);
  // One mark a chart for each file. The second file is a triangle in all four charts, though its
  // problems concern just its peak and its loudness.
  EXPECT_EQ(Count(page, "<a href=\"#f1-1\"><circle"), 4u);
  EXPECT_EQ(Count(page, "<a href=\"#f1-2\"><path class=bad"), 4u);
  EXPECT_NE(page.find(">max -20.0</text>"), std::string::npos);
  // (-23.25 + -18.5) / 2 = -20.875, shown with one decimal.
  EXPECT_NE(page.find(">median -20.9</text>"), std::string::npos);
  // Sample() sets only the loudness limit, so this ceiling is one that applies without being set
  // there.
  EXPECT_NE(page.find(">ceiling -1.0</text>"), std::string::npos);
  EXPECT_NE(page.find("<title>se002.wav: -18.5 LUFS</title>"), std::string::npos);
}

// Axis labels of a narrow range carry the decimals its step needs.
TEST(ReportHtmlTest, NoTwoTicksOfAnAxisReadAlike) {
  RunReport report = Sample();
  // Without limits there is no line at -20.0 beside two levels that are 0.15 apart. On so narrow
  // an axis one decimal is too few: -9.25 would round to the text of a neighbour 0.05 away.
  report.rows[0].has_limits = false;
  report.rows[0].files[0].audio.lufs = -9.31;
  report.rows[0].files[1].audio.lufs = -9.16;
  const std::string page = FormatReportHtml(report);
  const size_t chart = page.find("<figcaption>Loudness");
  const std::string svg = page.substr(chart, page.find("</svg>", chart) - chart);
  std::vector<std::string> ticks;
  // Picks the tick labels out of the SVG: the text after each "> whose nearest opening <text
  // starts with an x attribute and which has at most 9 characters. The length is taken with the
  // two characters of "> included, so -9.25 measures 7 and is kept, while "median -9.2" measures
  // 13 and is dropped.
  for (size_t at = svg.find("\">"); at != std::string::npos; at = svg.find("\">", at + 1)) {
    const size_t end = svg.find("</text>", at);
    // The rfind test comes before the compare, which would throw if it were given npos as its
    // start.
    if (end != std::string::npos && svg.rfind("<text x=", at) != std::string::npos &&
        svg.compare(svg.rfind("<text", at), 8, "<text x=") == 0 && end - at < 12) {
      ticks.push_back(svg.substr(at + 2, end - at - 2));
    }
  }
  // Without this, a search that found no labels would let the loop below pass with nothing
  // compared.
  ASSERT_GE(ticks.size(), 3u) << svg;
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_NE(ticks[i], ticks[i - 1]) << svg;
  EXPECT_NE(svg.find(">-9.25</text>"), std::string::npos) << svg;
}

TEST(ReportHtmlTest, APageWithoutAudioHasNoChartsNorLevels) {
  RunReport report = Sample();
  // Only the flags and the problems are taken back. The levels set by Measured() still stand in
  // the model, so the page has to go by the flags and not by the values.
  report.audio = false;
  for (ReportFile& file : report.rows[0].files) {
    file.measured = false;
    file.problems.clear();
  }
  // The header's format and length are shown without a measurement.
  CWaveFile wave;
  wave.channels = 2;
  wave.sample_rate = 44100;
  wave.bits_per_sample = 16;
  // A second takes 44100 * 4 = 176400 bytes, so 88200 bytes are 0.5 s; the 3 bytes over are less
  // than one frame of 4 and leave the shown 0.500 as it is.
  wave.data_size = 44100 * 4 / 2 + 3;  // half a second and a cut frame
  SetReportFormat(wave, &report.rows[0].files[0]);
  const std::string page = FormatReportHtml(report);
  EXPECT_NE(page.find("audio not measured"), std::string::npos);
  EXPECT_EQ(page.find("<figure"), std::string::npos);
  EXPECT_EQ(page.find("<th data-k=n>LUFS"), std::string::npos);
  EXPECT_NE(page.find("<th data-k=n>seconds<th>ch/Hz/bits"), std::string::npos);
  EXPECT_NE(
      page.find(
          "<tr id=f1-1><td>1<td>se001.wav<td>1<td>0.500<td>2/44100/16<td>encoded<td>88\xE2\x80\xAF"
          "244"
          "<td>4\xE2\x80\xAF"
          "316\n"),
      std::string::npos)
      << page;
  EXPECT_NE(page.find("Problems (0)</h2>\n<p>None.</p>"), std::string::npos);
}

TEST(ReportHtmlTest, AFailedRunNamesItsMessagesAndAnEmptyRowSaysSo) {
  RunReport report = Sample();
  report.outcome = "failed";
  report.exit_code = 1;
  report.errors.push_back("[se\\se003.wav]a first message");
  report.errors.push_back("[Dir.hed]3:5 where");
  ReportRow empty;
  empty.folder = "voice\\";
  empty.has_counts = true;
  report.rows.push_back(empty);
  const std::string page = FormatReportHtml(report);
  EXPECT_NE(page.find("<span class=\"badge bad\">&#10007; failed</span>"), std::string::npos);
  EXPECT_NE(page.find("failed, exit code 1"), std::string::npos);
  // Four problems: the two messages of the run, listed first, and the two of se002.wav.
  EXPECT_NE(page.find("Problems (4)</h2>\n<ol class=errors><li>[se\\se003.wav]a first message\n"
                      "<li>[Dir.hed]3:5 where\n</ol>"),
            std::string::npos);
  EXPECT_NE(page.find("<section id=r2><h2>Row 2: voice\\ (wav, 0 files)</h2>\n<p>No files"),
            std::string::npos);
  // A WAV row leaves the middle three of the five counts blank, where Sample()'s Ogg row shows 1,
  // 0 and 1; the remaining numbers are written as 0.
  EXPECT_NE(page.find("<td><a href=\"#r2\">voice\\</a><td>wav<td>0<td>0<td><td><td><td>0<td>0"
                      "<td>0<td>0\n"),
            std::string::npos);
}

TEST(ReportHtmlTest, ACheckShowsNoActionsNorOutputs) {
  RunReport report = Sample();
  report.check = true;
  // Takes out what a run that writes would report. The files keep the action and the Ogg size set
  // by Measured(), so the state of the report, not of its files, must drop the two columns.
  report.volumes.clear();
  report.has_table = false;
  report.rows[0].has_counts = false;
  const std::string page = FormatReportHtml(report);
  EXPECT_NE(page.find("a check (--check)"), std::string::npos);
  EXPECT_NE(page.find("<p>A check writes nothing.</p>"), std::string::npos);
  EXPECT_EQ(page.find("<th>action"), std::string::npos);
  EXPECT_EQ(page.find("Ogg bytes"), std::string::npos);
}

// A model of `count` files in three rows, one in ten with a problem.
RunReport ManyFiles(size_t count) {
  RunReport report = Sample();
  report.rows.clear();
  for (int r = 0; r < 3; ++r) {
    ReportRow row;
    row.folder = r == 0 ? "se\\" : r == 1 ? "voice\\" : "bgm\\";
    row.ogg = r != 1;
    row.has_counts = true;
    row.has_limits = true;
    report.rows.push_back(row);
  }
  // Deals the files out in turn, so rows and problems are spread evenly: 60000 files give each row
  // 20000, of which 2000 have a problem. The levels run from -24 to about -16.6 and the lengths
  // from 0.4 to 3.39 s, which gives the histograms a range to divide.
  for (size_t i = 0; i < count; ++i) {
    char name[40];
    // Five digits keep all names equally long up to 99999 files; even a count of 20 digits would
    // fit the buffer.
    std::snprintf(name, sizeof(name), "voice_%05zu.wav", i);
    ReportFile file = Measured(name, static_cast<int32_t>(i + 1),
                               -24 + static_cast<double>(i % 97) / 13.0, -6 + (i % 11) * 0.55);
    file.wav_bytes = 100000 + i * 37;
    file.ogg_bytes = 9000 + i * 7;
    file.audio.seconds = 0.4 + static_cast<double>(i % 300) / 100;
    if (i % 10 == 0) file.problems.push_back({AudioProblemKind::kClipping, "clipping: 4 samples"});
    report.rows[i % 3].files.push_back(file);
  }
  return report;
}

TEST(ReportHtmlTest, SixtyThousandFilesTakeUnderThreeHundredBytesEach) {
  // The page without files stands for the fixed part. Charts and the list of problems grow with
  // the files and so count towards the bytes a file.
  const size_t fixed = FormatReportHtml(ManyFiles(0)).size();
  const size_t files = 60000;
  const std::string page = FormatReportHtml(ManyFiles(files));
  const double per_file = static_cast<double>(page.size() - fixed) / files;
  std::printf("page of %zu files: %zu bytes, %zu fixed, %.1f bytes a file\n", files, page.size(),
              fixed, per_file);
  EXPECT_LT(per_file, 300.0);
  // Many files: histograms, the files with problems marked (at most 300
  // a chart), every row's table folded.
  EXPECT_GT(Count(page, "<rect class=bin "), 0u);
  EXPECT_EQ(Count(page, "<circle"), 0u);
  // Three rows of four charts, each with 300 of its row's 2000 problem files marked: 3600
  // triangles.
  EXPECT_EQ(Count(page, "<path class=bad"), 3u * 4u * 300u);
  EXPECT_EQ(Count(page, " open><summary>"), 0u);
  // Every file is in the page's HTML, readable without script.
  EXPECT_EQ(Count(page, "<tr id=f"), files);
  EXPECT_EQ(Count(page, "<li><a href=\"#f"), kListedProblemsMost);
  // Of the 6000 problems the list shows kListedProblemsMost, so this text holds while that
  // constant is 1000 and has to change with it.
  EXPECT_NE(page.find("5000 more problems are marked"), std::string::npos);
  EXPECT_NE(page.find("<details id=problem-list><summary>"), std::string::npos);
}

TEST(ReportHtmlTest, FewFilesAreMarkedOneByOne) {
  // ManyFiles gives a problem to a tenth of the files, rounded up, so the sum below is right only
  // while kMarkedFilesMost is a multiple of ten.
  const std::string page = FormatReportHtml(ManyFiles(kMarkedFilesMost));
  EXPECT_EQ(Count(page, "<rect class=bin "), 0u);
  // Four marks a file, and the list of problems (one file in ten).
  EXPECT_EQ(Count(page, "<a href=\"#f"), 4 * kMarkedFilesMost + kMarkedFilesMost / 10);
  // A row of at most kOpenFilesMost files is open.
  EXPECT_EQ(Count(page, " open><summary>"), 0u);
  // Dealt out in turn, these files put exactly kOpenFilesMost in each of the three rows.
  EXPECT_EQ(Count(FormatReportHtml(ManyFiles(3 * kOpenFilesMost)), " open><summary>"), 3u);
}

}  // namespace
