/*
 * Builds the JSON report as one string by plain concatenation, with the keys in a fixed order.
 * FormatReportJson walks the rows, the volumes and the table and leaves each file to AppendFile.
 * Names and texts pass through Quoted and levels through Level, which keeps raw CP932 bytes and
 * infinities out of the output. Writing is a separate step that takes finished text and knows
 * nothing of its format.
 */
#include "app/report_json.h"

#include <cstdio>

#include "app/report_text.h"
#include "base/error_report.h"
#include "platform/file_system.h"

namespace {

// A JSON string of CP932 text.
std::string Quoted(const CString& cp932) {
  // Converted before escaping, because the second byte of a CP932 character can be 0x5C, a
  // backslash. The \xNN text that stands for a byte with no character gets its backslash doubled
  // below, so a reader of the JSON sees \xNN again.
  const std::string utf8 = ReportUtf8(cp932);
  std::string out = "\"";
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no infinity or NaN, so a level without a value, for which ReportLevelText gives empty
// text, becomes null.
std::string Level(double value) {
  const std::string text = ReportLevelText(value);
  return text.empty() ? "null" : text;
}

std::string Number(uint64_t value) { return std::to_string(value); }

void AppendFile(const ReportFile& file, std::string* out) {
  *out += "{\"name\": " + Quoted(file.name) + ", \"link\": " + std::to_string(file.link);
  // A file that was not measured has these keys left out, not set to null: a missing key says "not
  // measured", while null says "measured, but no value".
  if (file.measured) {
    const AudioMeasurement& m = file.audio;
    *out += ", \"channels\": " + std::to_string(m.channels) +
            ", \"rate\": " + std::to_string(m.sample_rate) +
            ", \"bits\": " + std::to_string(m.bits_per_sample) +
            ", \"seconds\": " + Level(m.seconds) + ", \"lufs\": " + Level(m.lufs) +
            ", \"max_momentary_lufs\": " + Level(m.max_momentary_lufs) +
            ", \"true_peak_dbtp\": " + Level(m.true_peak_dbtp) +
            ", \"sample_peak_dbfs\": " + Level(m.sample_peak_dbfs) + ", \"clip_run\": [";
    for (size_t c = 0; c < m.clip_run.size(); ++c) {
      *out += (c > 0 ? ", " : "") + std::to_string(m.clip_run[c]);
    }
    *out += "], \"dc_offset_dbfs\": [";
    for (size_t c = 0; c < m.dc_offset_dbfs.size(); ++c) {
      *out += (c > 0 ? ", " : "") + Level(m.dc_offset_dbfs[c]);
    }
    *out += "], \"head_silence_ms\": " + Level(m.head_silence_ms) +
            ", \"tail_silence_ms\": " + Level(m.tail_silence_ms);
  }
  *out += ", \"wav_bytes\": " + Number(file.wav_bytes) +
          ", \"ogg_bytes\": " + (file.has_ogg ? Number(file.ogg_bytes) : "null") +
          ", \"action\": " + (file.action ? Quoted(file.action) : "null");
  // An empty list therefore means a measured file without problems.
  if (file.measured) {
    *out += ", \"problems\": [";
    for (size_t i = 0; i < file.problems.size(); ++i) {
      *out += std::string(i > 0 ? ", " : "") +
              "{\"kind\": " + Quoted(AudioProblemName(file.problems[i].kind)) +
              ", \"text\": " + Quoted(file.problems[i].text.c_str()) + "}";
    }
    *out += "]";
  }
  *out += "}";
}

}  // namespace

std::string FormatReportJson(const RunReport& report) {
  std::string out = "{\"schema\": 1, \"script\": " + Quoted(report.script) + ", \"rows\": [";
  for (size_t r = 0; r < report.rows.size(); ++r) {
    const ReportRow& row = report.rows[r];
    // The std::string is needed, since two string literals cannot be joined with +. The separator
    // goes before each item but the first, so no comma is left at the end of a list.
    out += std::string(r > 0 ? "," : "") + "\n  {\"folder\": " + Quoted(row.folder) +
           ", \"kind\": " + (row.ogg ? "\"ogg\"" : "\"wav\"") + ", \"files\": [";
    for (size_t f = 0; f < row.files.size(); ++f) {
      out += f > 0 ? ",\n    " : "\n    ";
      AppendFile(row.files[f], &out);
    }
    out += "]}";
  }
  out += "],\n \"volumes\": [";
  for (size_t v = 0; v < report.volumes.size(); ++v) {
    const ReportVolume& volume = report.volumes[v];
    out += std::string(v > 0 ? ", " : "") + "{\"name\": " + Quoted(volume.name) +
           ", \"bytes\": " + Number(volume.bytes) +
           ", \"written\": " + (volume.written ? "true" : "false") + "}";
  }
  out += "],\n \"table\": ";
  if (report.has_table) {
    out += "{\"name\": " + Quoted(report.table_name) +
           ", \"written\": " + (report.table_written ? "true" : "false") + "}";
  } else {
    out += "null";
  }
  return out + "}\n";
}

bool WriteReportFile(const CString& path, const std::string& text) {
  const platform::ReplaceResult result = platform::ReplaceFileContents(
      path.GetText(), text.data(), static_cast<uint32_t>(text.size()));
  // Any other result ends in the message, which names the path.
  if (result == platform::ReplaceResult::kReplaced) return true;
  return ErrorBox("[%s]レポートを書き込めません", path.GetText());
}
