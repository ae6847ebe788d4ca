/*
 * Turns a finished RunReport into one HTML page, held in a string, with its style sheet and script
 * written into it. FormatReportHtml calls the section writers in page order, and each appends to
 * the same string, so the order of the calls is the order on the page. Sections refer to each
 * other by ids built from zero-based row and file positions: "r1" for a row, "f1-3" for a file.
 * Chart marks and problem entries link to the table rows through those ids, so every writer must
 * walk the report's rows and files in their stored order. The report itself is only read.
 */
#include "app/report_html.h"

#include <cmath>
#include <cstdio>

#include "app/report_html_assets.h"
#include "app/report_html_chart.h"
#include "app/report_html_text.h"
#include "app/report_text.h"

namespace {

// Minus infinity, as a cell shows a level with no value ("−∞").
const char kNoLevel[] = "\xE2\x88\x92\xE2\x88\x9E";

// An empty text from ReportLevelText becomes the "−∞" sign, so a measured file's level cell is not
// mistaken for a cell that was left blank because nothing was measured.
std::string Level(double value) {
  const std::string text = ReportLevelText(value);
  return text.empty() ? kNoLevel : text;
}

// Two decimals and the unit: 3.14159 gives "3.14 s". snprintf cuts a longer text to the buffer
// instead of writing past it.
std::string Seconds(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.2f s", value);
  return text;
}

size_t FileCount(const RunReport& report) {
  size_t count = 0;
  for (const ReportRow& row : report.rows) count += row.files.size();
  return count;
}

// Taken over the whole report, not per row, because the chart style is chosen once for the page.
size_t MeasuredCount(const RunReport& report) {
  size_t count = 0;
  for (const ReportRow& row : report.rows) {
    for (const ReportFile& file : row.files) count += file.measured ? 1 : 0;
  }
  return count;
}

// Takes zero-based positions and writes them one-based: row 0, file 2 gives "f1-3". AppendFileRow
// sets this id and the charts and the problem list link to it, so all must pass the same two
// positions. It holds only letters, digits and a hyphen, so it can stand in an attribute without
// quotes.
std::string FileId(size_t row, size_t file) {
  return "f" + std::to_string(row + 1) + "-" + std::to_string(file + 1);
}

// The bytes of a file as the volume holds it: its Ogg file, or the WAV file
// of a "wav" row; 0 in a check, which writes nothing.
uint64_t BytesOut(const ReportRow& row, const ReportFile& file, bool check) {
  // Tested first, because a "wav" row would otherwise give its source size even though no volume
  // was written.
  if (check) return 0;
  // An "ogg" row's file without an Ogg file adds nothing to the sum; its WAV size does not take
  // its place.
  if (row.ogg) return file.has_ogg ? file.ogg_bytes : 0;
  return file.wav_bytes;
}

// Only the exact outcome "done" gives the good badge; any other text gives the bad one. The
// outcome goes into the page as it stands, unlike the script path, link name and start time, so it
// must hold no markup characters.
void AppendRunFacts(const RunReport& report, std::string* out) {
  const bool ok = std::string(report.outcome) == "done";
  *out += "<h1>sonBinder report <span class=\"badge " + std::string(ok ? "ok" : "bad") + "\">" +
          (ok ? "&#10003; " : "&#10007; ") + report.outcome + "</span></h1>\n<table class=facts>";
  *out += "<tr><th>script<td>" + HtmlText(report.script_path) + "\n";
  *out += "<tr><th>link name<td>" +
          (report.link_name.GetLength() > 0 ? HtmlText(report.link_name) : std::string()) + "\n";
  *out += std::string("<tr><th>what<td>") + (report.check ? "a check (--check)" : "a run") +
          (report.audio ? ", audio measured (--audio)" : ", audio not measured") + "\n";
  *out += "<tr><th>started<td>" + HtmlEscaped(report.started) + "\n";
  *out += std::string("<tr><th>outcome<td>") + report.outcome + ", exit code " +
          std::to_string(report.exit_code) + "\n";
  *out += "<tr><th>time taken<td>" + Seconds(report.seconds) + "\n";
  *out += "<tr><th>files<td>" + std::to_string(FileCount(report)) + " in " +
          std::to_string(report.rows.size()) + " rows\n</table>\n";
}

void AppendOutputs(const RunReport& report, std::string* out) {
  *out += "<h2>Volumes and table</h2>\n";
  // Either one is enough for the table below: a run with a link table and no volume still lists
  // the table file.
  if (report.volumes.empty() && !report.has_table) {
    *out += report.check ? "<p>A check writes nothing.</p>\n" : "<p>No volume written.</p>\n";
    return;
  }
  *out += "<table class=num><thead><tr><th>file<th>kind<th>state<th>bytes</thead><tbody>\n";
  for (const ReportVolume& volume : report.volumes) {
    *out += "<tr><td>" + HtmlText(volume.name) + "<td>volume<td>" +
            (volume.written ? "written" : "current (left untouched)") + "<td>" +
            HtmlBytes(volume.bytes) + "\n";
  }
  // The last cell is left empty but still written, so that this line has the same four columns as
  // the volumes.
  if (report.has_table) {
    *out += "<tr><td>" + HtmlText(report.table_name) + "<td>table<td>" +
            (report.table_written ? "written" : "current (left untouched)") + "<td>\n";
  }
  *out += "</tbody></table>\n";
}

// Counts problems, not files: a file with two problems adds 2.
int ProblemCount(const ReportRow& row) {
  int count = 0;
  for (const ReportFile& file : row.files) count += static_cast<int>(file.problems.size());
  return count;
}

void AppendRows(const RunReport& report, std::string* out) {
  *out += "<h2>Rows</h2>\n";
  if (report.rows.empty()) {
    *out += "<p>No row ran.</p>\n";
    return;
  }
  *out +=
      "<table class=num><thead><tr><th>row<th>folder<th>kind<th>files<th>checked<th>encoded"
      "<th>from cache<th>current<th>stored<th>bytes in<th>bytes out<th>audio problems"
      "</thead><tbody>\n";
  for (size_t r = 0; r < report.rows.size(); ++r) {
    const ReportRow& row = report.rows[r];
    // Sums are kept in 64 bits, since a row's files together can pass 4 GB.
    uint64_t in = 0;
    uint64_t out_bytes = 0;
    for (const ReportFile& file : row.files) {
      in += file.wav_bytes;
      out_bytes += BytesOut(row, file, report.check);
    }
    // Writes the cell even when it has no number, which keeps the later columns in place. It is
    // blank when the row has no counts, and for the encoded, cache and current columns of a "wav"
    // row, so a blank differs from a counted 0.
    auto count = [&](int value, bool applies) {
      return "<td>" + (row.has_counts && applies ? std::to_string(value) : std::string());
    };
    const ReportCounts& c = row.counts;
    *out += "<tr><td>" + std::to_string(r + 1) + "<td><a href=\"#r" + std::to_string(r + 1) +
            "\">" + HtmlText(row.folder) + "</a><td>" + (row.ogg ? "ogg" : "wav") + "<td>" +
            std::to_string(row.files.size()) + count(c.checked, true) + count(c.encoded, row.ogg) +
            count(c.fetched, row.ogg) + count(c.current, row.ogg) + count(c.stored, true) + "<td>" +
            HtmlBytes(in) + "<td>" + (report.check ? std::string() : HtmlBytes(out_bytes)) +
            "<td>" + (report.audio ? std::to_string(ProblemCount(row)) : std::string()) + "\n";
  }
  *out += "</tbody></table>\n";
}

// The heading adds the error lines and the audio problems: 3 errors and 5 audio problems give
// "Problems (8)". The two groups are then written apart, errors first.
void AppendProblems(const RunReport& report, std::string* out) {
  size_t audio = 0;
  for (const ReportRow& row : report.rows) audio += static_cast<size_t>(ProblemCount(row));
  *out += "<h2 id=problems>Problems (" + std::to_string(report.errors.size() + audio) + ")</h2>\n";
  if (report.errors.empty() && audio == 0) {
    *out += "<p>None.</p>\n";
    return;
  }
  if (!report.errors.empty()) {
    *out += "<ol class=errors>";
    for (const CString& error : report.errors) *out += "<li>" + HtmlText(error) + "\n";
    *out += "</ol>\n";
  }
  // With errors only, the page needs neither the tally of kinds nor the folded list.
  if (audio == 0) return;
  // How many of each kind, then every problem with a link to its file,
  // folded when they are many.
  int kinds[kAudioProblemKinds] = {};
  // The kind's enum value is the index, so the values must run from 0 to kAudioProblemKinds - 1.
  // The loop after this one casts the index back to the enum.
  for (const ReportRow& row : report.rows) {
    for (const ReportFile& file : row.files) {
      for (const AudioProblem& problem : file.problems) ++kinds[static_cast<int>(problem.kind)];
    }
  }
  *out += "<p>";
  // `shown` counts the kinds written, not those passed over, so a comma comes only between two
  // entries even when the first kinds have no problems.
  for (int k = 0, shown = 0; k < kAudioProblemKinds; ++k) {
    if (kinds[k] == 0) continue;
    *out += std::string(shown++ > 0 ? ", " : "") + "<code>" +
            AudioProblemName(static_cast<AudioProblemKind>(k)) + "</code> " +
            std::to_string(kinds[k]);
  }
  *out += "</p>\n<details id=problem-list" +
          std::string(audio <= kOpenProblemsMost ? " open" : "") +
          "><summary>The audio problems file by file (" + std::to_string(audio) +
          ")</summary>\n<ul class=problems>";
  // Counts every problem met, also those left out of the list; the note after the list needs the
  // full number.
  size_t listed = 0;
  for (size_t r = 0; r < report.rows.size(); ++r) {
    const ReportRow& row = report.rows[r];
    for (size_t f = 0; f < row.files.size(); ++f) {
      for (const AudioProblem& problem : row.files[f].problems) {
        // Goes on instead of leaving the loops, so that counting continues past the limit. The
        // test uses the count before the increment, so exactly kListedProblemsMost entries are
        // written.
        if (listed++ >= kListedProblemsMost) continue;
        // The text begins with the kind ("clipping: ..."): the kind as code.
        const std::string kind = AudioProblemName(problem.kind);
        std::string text = problem.text;
        // Removes the kind, the colon and the space: for "clipping: ..." that is 8 + 2 = 10 bytes.
        // A text that does not begin this way is kept whole.
        if (text.compare(0, kind.size() + 2, kind + ": ") == 0) text.erase(0, kind.size() + 2);
        *out += "<li><a href=\"#" + FileId(r, f) + "\">" + HtmlText(row.folder) +
                HtmlText(row.files[f].name) + "</a> <code>" + kind + "</code> " +
                HtmlEscaped(text) + "\n";
      }
    }
  }
  *out += "</ul>";
  // With a count 3 above the limit, the note speaks of 3 more problems.
  if (listed > kListedProblemsMost) {
    *out += "<p class=note>" + std::to_string(listed - kListedProblemsMost) +
            " more problems are marked &#9650; in the tables below (&ldquo;problems "
            "only&rdquo;).</p>";
  }
  *out += "</details>\n";
}

// The number of decimals is passed to the format through "*": -16.04 with 1 decimal gives "-16.0".
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

// Fills four chart plans in one pass over the row's files, then adds medians, limits and notes,
// and draws them last. The extra vectors keep the bare values the medians are taken from; `r` is
// needed only for the link targets.
void AppendCharts(const ReportRow& row, size_t r, ChartStyle style, std::string* out) {
  ChartPlan loudness;
  loudness.title = "Loudness (integrated)";
  loudness.unit = "LUFS";
  ChartPlan peak;
  peak.title = "True peak";
  peak.unit = "dBTP";
  ChartPlan duration;
  duration.title = "Duration";
  duration.unit = "s";
  duration.decimals = 2;
  ChartPlan size;
  size.title = "Size";
  size.unit = "KB";
  std::vector<double> lufs;
  std::vector<double> seconds;
  std::vector<double> kilobytes;
  size_t no_loudness = 0;
  size_t no_peak = 0;
  for (size_t f = 0; f < row.files.size(); ++f) {
    const ReportFile& file = row.files[f];
    // An unmeasured file appears in none of the four charts, not even the size chart, although its
    // size is known.
    if (!file.measured) continue;
    // One mark serves all four charts: name, target and problem flag are set once, and only the
    // value changes before each push_back, which stores a copy.
    ChartMark mark;
    mark.name = HtmlText(file.name);
    mark.target = FileId(r, f);
    mark.problem = !file.problems.empty();
    mark.value = file.audio.lufs;
    // A silent file's minus infinity has no place on an axis and would distort the median, so it
    // is left out of both lists and only counted for the note.
    if (std::isfinite(mark.value)) {
      loudness.marks.push_back(mark);
      lufs.push_back(mark.value);
    } else {
      ++no_loudness;
    }
    mark.value = file.audio.true_peak_dbtp;
    if (std::isfinite(mark.value)) {
      peak.marks.push_back(mark);
    } else {
      ++no_peak;
    }
    mark.value = file.audio.seconds;
    duration.marks.push_back(mark);
    seconds.push_back(mark.value);
    // In a check there is no encoded file to show, so an "ogg" row falls back to the WAV size.
    // Divided by 1024, 1536 bytes become 1.5 KB.
    const uint64_t bytes = file.has_ogg ? file.ogg_bytes : file.wav_bytes;
    mark.value = static_cast<double>(bytes) / 1024;
    size.marks.push_back(mark);
    kilobytes.push_back(mark.value);
  }
  const AudioLimits& limits = row.limits;
  double median = 0;
  // The median comes from the finite values only; when the call returns false there is neither a
  // median line nor a band. The last field of a line tells a limit (true, dashed) from a median
  // (false, solid).
  if (MedianLoudness(lufs, &median)) {
    loudness.lines.push_back({median, "median " + Fixed(median, 1), false});
    // The band needs a spread limit that is set and not switched off. A median of -20 with a
    // spread of 3 LU shades -23 to -17.
    if (row.has_limits && limits.has_loudness_spread &&
        !limits.IsOff(AudioProblemKind::kLoudnessSpread)) {
      loudness.has_band = true;
      loudness.band_low = median - limits.loudness_spread_lu;
      loudness.band_high = median + limits.loudness_spread_lu;
      loudness.note = "Shaded: the median &plusmn; " + Fixed(limits.loudness_spread_lu, 1) +
                      " LU (loudness_spread_lu).";
    }
  }
  // Minimum and maximum are separate settings, so a chart may have one line, both or none.
  if (row.has_limits && !limits.IsOff(AudioProblemKind::kLoudness)) {
    if (limits.has_loudness_min) {
      loudness.lines.push_back(
          {limits.loudness_min_lufs, "min " + Fixed(limits.loudness_min_lufs, 1), true});
    }
    if (limits.has_loudness_max) {
      loudness.lines.push_back(
          {limits.loudness_max_lufs, "max " + Fixed(limits.loudness_max_lufs, 1), true});
    }
  }
  // Appended to the band's note, with a space between them only when that note exists.
  if (no_loudness > 0) {
    loudness.note += (loudness.note.empty() ? "" : " ") + std::to_string(no_loudness) +
                     (no_loudness == 1 ? " file has" : " files have") +
                     " no loudness (under 400 ms, or silent).";
  }
  // The ceiling has no "is set" flag of its own, unlike the loudness limits; only switching the
  // kind off removes its line.
  if (row.has_limits && !limits.IsOff(AudioProblemKind::kTruePeak)) {
    peak.lines.push_back(
        {limits.true_peak_max_dbtp, "ceiling " + Fixed(limits.true_peak_max_dbtp, 1), true});
  }
  if (no_peak > 0) {
    peak.note = std::to_string(no_peak) +
                (no_peak == 1 ? " silent file has" : " silent files have") + " no peak.";
  }
  // MedianLoudness works on plain numbers, so it also gives the median of the seconds here and of
  // the kilobytes below.
  if (MedianLoudness(seconds, &median)) {
    duration.lines.push_back({median, "median " + Fixed(median, 2), false});
  }
  if (MedianLoudness(kilobytes, &median)) {
    size.lines.push_back({median, "median " + Fixed(median, 1), false});
  }
  size.note = row.ogg ? "The Ogg file's size where it stands, else the WAV file's."
                      : "The WAV file's size.";
  *out += "<div class=charts>";
  AppendChart(loudness, style, out);
  AppendChart(peak, style, out);
  AppendChart(duration, style, out);
  AppendChart(size, style, out);
  *out +=
      "</div>\n<p class=legend>&#9679; a file &ensp; &#9650; a file with a problem "
      "(a link to its row) &ensp; solid line: the median &ensp; dashed line: a limit";
  if (style == ChartStyle::kHistogram) {
    *out += " &ensp; bars: files per range, hatched: those with problems";
  }
  *out += "</p>\n";
}

// Writes one table line whose cells must match the head in AppendRowSection: the action, Ogg and
// audio columns depend on the same conditions in both. A cell without a value is still written,
// and a link number of 0 or less leaves its cell blank.
void AppendFileRow(const RunReport& report, const ReportRow& row, size_t r, size_t f,
                   std::string* out) {
  const ReportFile& file = row.files[f];
  *out += "<tr id=" + FileId(r, f) + (file.problems.empty() ? "" : " class=p") + "><td>" +
          std::to_string(f + 1) + "<td>" + HtmlText(file.name) + "<td>" +
          (file.link > 0 ? std::to_string(file.link) : std::string());
  const AudioMeasurement& m = file.audio;
  // The measurement comes first; without one, the format taken from the file's header is shown,
  // and without either, two empty cells hold the columns.
  if (file.measured) {
    *out += "<td>" + ReportLevelText(m.seconds) + "<td>" + std::to_string(m.channels) + "/" +
            std::to_string(m.sample_rate) + "/" + std::to_string(m.bits_per_sample);
  } else if (file.has_format) {
    *out += "<td>" + ReportLevelText(file.seconds) + "<td>" + std::to_string(file.channels) + "/" +
            std::to_string(file.sample_rate) + "/" + std::to_string(file.bits_per_sample);
  } else {
    *out += "<td><td>";
  }
  if (!report.check) *out += "<td>" + std::string(file.action != nullptr ? file.action : "");
  *out += "<td>" + HtmlBytes(file.wav_bytes);
  if (row.ogg && !report.check) {
    *out += "<td>" + (file.has_ogg ? HtmlBytes(file.ogg_bytes) : std::string());
  }
  if (report.audio) {
    if (file.measured) {
      *out += "<td>" + Level(m.lufs) + "<td>" + Level(m.max_momentary_lufs) + "<td>" +
              Level(m.true_peak_dbtp) + "<td>" + Level(m.sample_peak_dbfs) + "<td>";
      // One value per channel, separated by spaces: a stereo file may show "0 3". The DC offsets
      // below are written the same way.
      for (size_t c = 0; c < m.clip_run.size(); ++c) {
        *out += (c > 0 ? " " : "") + std::to_string(m.clip_run[c]);
      }
      *out += "<td>";
      for (size_t c = 0; c < m.dc_offset_dbfs.size(); ++c) {
        *out += (c > 0 ? " " : "") + Level(m.dc_offset_dbfs[c]);
      }
      *out += "<td>" + Level(m.head_silence_ms) + "<td>" + Level(m.tail_silence_ms);
    } else {
      *out += "<td><td><td><td><td><td><td><td>";
    }
    *out += "<td>";
    // Only the kinds are named here, once per problem; the full texts stand in the problem list. A
    // problem cut from that list by its limit still shows here.
    for (size_t i = 0; i < file.problems.size(); ++i) {
      *out += std::string(i > 0 ? " " : "") + AudioProblemName(file.problems[i].kind);
    }
  }
  *out += "\n";
}

// The section's id is the target of the folder links in AppendRows, so both number the rows from
// 1.
void AppendRowSection(const RunReport& report, size_t r, ChartStyle style, std::string* out) {
  const ReportRow& row = report.rows[r];
  const std::string number = std::to_string(r + 1);
  *out += "<section id=r" + number + "><h2>Row " + number + ": " + HtmlText(row.folder) + " (" +
          (row.ogg ? "ogg" : "wav") + ", " + std::to_string(row.files.size()) + " files)</h2>\n";
  // This path closes the section itself, since the closing tags at the end are not reached.
  if (row.files.empty()) {
    *out +=
        "<p>No files: the run stopped before this row, or its folder holds no WAV "
        "file.</p></section>\n";
    return;
  }
  // One measured file is enough for charts; without this test a row with none would get four
  // charts with no marks.
  bool measured = false;
  for (const ReportFile& file : row.files) measured = measured || file.measured;
  if (measured) AppendCharts(row, r, style, out);
  *out += std::string("<details id=d") + number +
          (row.files.size() <= kOpenFilesMost ? " open" : "") + "><summary>The files of " +
          HtmlText(row.folder) + " (" + std::to_string(row.files.size()) +
          ")</summary>\n<table class=files><thead><tr><th data-k=n>#<th>name<th data-k=n>link";
  *out += "<th data-k=n>seconds<th>ch/Hz/bits";
  // From here the head's optional columns begin. A column added or moved here must change in
  // AppendFileRow too, or the values land under the wrong titles.
  if (!report.check) *out += "<th>action";
  *out += "<th data-k=n>WAV bytes";
  if (row.ogg && !report.check) *out += "<th data-k=n>Ogg bytes";
  if (report.audio) {
    *out +=
        "<th data-k=n>LUFS<th data-k=n>max momentary<th data-k=n>true peak dBTP"
        "<th data-k=n>sample peak dBFS<th data-k=n>clip run<th data-k=n>DC offset dBFS"
        "<th data-k=n>head silence ms<th data-k=n>tail silence ms<th>problems";
  }
  *out += "</thead><tbody>\n";
  for (size_t f = 0; f < row.files.size(); ++f) AppendFileRow(report, row, r, f, out);
  *out += "</tbody></table></details></section>\n";
}

}  // namespace

std::string FormatReportHtml(const RunReport& report) {
  std::string out;
  // A rough guess that saves repeated growth, not a limit: 100 files reserve 4096 + 22000 = 26096
  // bytes, and the string still grows if the page is longer.
  out.reserve(4096 + FileCount(report) * 220);
  out +=
      "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>\n"
      "<meta name=viewport content=\"width=device-width\">\n<title>sonBinder report: " +
      HtmlText(report.script) + "</title>\n<style>" + kReportPageStyle +
      "</style></head>\n<body>\n";
  // The hatching of a histogram's files with problems, shared by every chart.
  out +=
      "<svg width=0 height=0 style=\"position:absolute\" aria-hidden=true><defs>"
      "<pattern id=hatch width=4 height=4 patternUnits=userSpaceOnUse "
      "patternTransform=\"rotate(45)\"><rect width=4 height=4 fill=\"#f07800\"/>"
      "<path d=\"M0 0V4\" stroke=\"#000\" stroke-width=1.5/></pattern></defs></svg>\n";
  AppendRunFacts(report, &out);
  AppendOutputs(report, &out);
  AppendRows(report, &out);
  AppendProblems(report, &out);
  // One style for all rows, so that their charts can be compared: single marks up to
  // kMarkedFilesMost measured files in the whole report, bars above that.
  const ChartStyle style =
      MeasuredCount(report) <= kMarkedFilesMost ? ChartStyle::kStrip : ChartStyle::kHistogram;
  for (size_t r = 0; r < report.rows.size(); ++r) AppendRowSection(report, r, style, &out);
  // Placed after all the sections, so the tables and lists are already in the document when the
  // script runs.
  out += "<script>";
  out += kReportPageScript;
  out += "</script>\n</body></html>\n";
  return out;
}
