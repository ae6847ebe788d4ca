/*
 * Reads the settings text into limits for every row and for single rows. ParseAudioSettings first
 * goes through the lines and collects each section's keys with their line numbers, checking only
 * form and names. Then Apply checks the values and sets them, [audio] first, and each row starts
 * from a copy of that result, so the order of the sections in the text doesn't matter. The first
 * error found ends the work with its line and a message, and the caller's settings are written
 * only when everything has passed.
 */
#include "audio/audio_settings.h"

#include <cmath>
#include <cstdlib>
#include <map>

const char kAudioSettingsFileName[] = "sonbinder.ini";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// True when byte `b` begins a double-byte CP932 character (as the platform
// layer's rule: 0x80 to 0xA0, or 0xE0 and above).
bool IsLeadByte(unsigned char b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

// The index of the first ASCII `wanted` at or after `from`, skipping the
// trail bytes of double-byte characters; npos when there is none.
size_t FindAscii(const std::string& text, size_t from, const char* wanted) {
  // Needed for ']' because it can be the second byte of a character: ゾ is 0x83 0x5D in CP932, and
  // 0x5D is ']'. A lead byte at the very end just ends the loop.
  for (size_t i = from; i < text.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    for (const char* w = wanted; *w != '\0'; ++w) {
      if (text[i] == *w) return i;
    }
  }
  return std::string::npos;
}

// A decimal number: optional sign, digits, optional fraction; nothing else.
bool ParseNumber(const std::string& text, double* value) {
  // The form is checked by hand because strtod alone would also take exponents, hex, "inf" and
  // leading blanks. "5." and ".5" pass, as one digit on either side is enough; "-", "." and "1e3"
  // don't.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits before and after the point count together, at most 12, leading zeros included.
  if (digits == 0 || i != text.size() || digits > 12) return false;
  *value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(*value);
}

// Text for a message: at most 40 bytes of what the file holds, without
// control bytes.
std::string Shown(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size() && shown.size() < 40; ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      shown += '?';
    } else {
      shown += text[i];
      // A double-byte character is taken whole, so the cut never falls between its two bytes.
      if (IsLeadByte(b) && i + 1 < text.size()) shown += text[++i];
    }
  }
  return shown;
}

// One section's key lines, as read: key -> (value, line).
struct Assignment {
  std::string value;
  int line = 0;
};
using Section = std::map<std::string, Assignment>;

// Applies `section` to `limits`; false with *line and *error on a bad value.
bool Apply(const Section& section, AudioLimits* limits, int* line, std::string* error) {
  // The map goes by key name and not by line, so with two bad values the one told is the first by
  // name.
  for (const auto& entry : section) {
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    const std::string& key = entry.first;
    const Assignment& assignment = entry.second;
    const std::string& value = assignment.value;
    auto Bad = [&](const char* why) {
      *line = assignment.line;
      *error = std::string("値が正しくありません (") + why + "): " + key + " = " + Shown(value);
      return false;
    };
    if (key == "off") {
      // The list replaces what was inherited and doesn't add to it. With `off = clipping` in
      // [audio] and `off = silent` in a row, that row has only `silent` off; an empty `off =`
      // switches every kind on again.
      for (int i = 0; i < kAudioProblemKinds; ++i) limits->off[i] = false;
      size_t at = 0;
      const std::string list = Trim(value);
      // For "clipping, silent" (16 bytes) `at` goes 0, 9, 17 and the loop ends. The `<=` lets a
      // comma at the end give one more, empty name, which is refused as unknown.
      while (!list.empty() && at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = Trim(list.substr(at, comma - at));
        AudioProblemKind kind = AudioProblemKind::kClipping;
        if (!ParseAudioProblemName(name, &kind)) {
          *line = assignment.line;
          *error = "不明な種類です: " + Shown(name);
          return false;
        }
        limits->off[static_cast<int>(kind)] = true;
        at = comma + 1;
      }
      continue;
    }
    // `off` is the only key with a list; all others hold a number, so an empty value is refused
    // here.
    double number = 0;
    if (!ParseNumber(value, &number)) return Bad("数値ではありません");
    if (key == "clip_run") {
      // The upper bound keeps the cast to int in range. 1 is the lowest value, since
      // FindAudioProblems takes 0 as no check at all.
      if (number != std::floor(number) || number < 1 || number > 1e9) {
        return Bad("1以上の整数ではありません");
      }
      limits->clip_run = static_cast<int>(number);
    } else if (key == "true_peak_max_dbtp") {
      limits->true_peak_max_dbtp = number;
    } else if (key == "dc_offset_max_dbfs") {
      limits->dc_offset_max_dbfs = number;
    } else if (key == "silence_dbfs") {
      if (number >= 0 || number < -200) return Bad("-200 以上 0 未満ではありません");
      limits->silence_dbfs = number;
    } else if (key == "head_silence_max_ms" || key == "tail_silence_max_ms") {
      if (number < 0) return Bad("負の値です");
      (key == "head_silence_max_ms" ? limits->head_silence_max_ms : limits->tail_silence_max_ms) =
          number;
    } else if (key == "loudness_min_lufs") {
      // The flag is what makes the limit count; 0 is a possible loudness limit and can't stand for
      // "not set".
      limits->has_loudness_min = true;
      limits->loudness_min_lufs = number;
    } else if (key == "loudness_max_lufs") {
      limits->has_loudness_max = true;
      limits->loudness_max_lufs = number;
    } else if (key == "loudness_spread_lu") {
      if (number <= 0) return Bad("0 より大きくありません");
      limits->has_loudness_spread = true;
      limits->loudness_spread_lu = number;
    }
  }
  // Checked after the loop, when both values are in, and on the limits rather than the section: a
  // row may set just one of them and clash with the other from [audio]. With a minimum of -26
  // there, a row's maximum of -30 fails.
  if (limits->has_loudness_min && limits->has_loudness_max &&
      limits->loudness_min_lufs > limits->loudness_max_lufs) {
    const auto max = section.find("loudness_max_lufs");
    // Tells the later of the two lines, or the only one this section has. At least one is there: a
    // section with neither has only inherited limits, and those passed this check when [audio] was
    // applied.
    const auto min = section.find("loudness_min_lufs");
    *line = max != section.end() && (min == section.end() || max->second.line > min->second.line)
                ? max->second.line
                : min->second.line;
    *error = "loudness_min_lufs が loudness_max_lufs より大きくなっています";
    return false;
  }
  return true;
}

bool IsKnownKey(const std::string& key) {
  // Must agree with the branches in Apply. A key listed here without a branch there would be
  // accepted and do nothing.
  static const char* const kKeys[] = {
      "true_peak_max_dbtp",  "clip_run",
      "dc_offset_max_dbfs",  "silence_dbfs",
      "head_silence_max_ms", "tail_silence_max_ms",
      "loudness_min_lufs",   "loudness_max_lufs",
      "loudness_spread_lu",  "off",
  };
  for (const char* k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

}  // namespace

// The folder must match byte for byte, or the limits for every row are given. The reference points
// into this object and ends with it or with a change to `rows`.
const AudioLimits& AudioSettings::LimitsOf(const std::string& folder) const {
  for (const Row& row : rows) {
    if (row.folder == folder) return row.limits;
  }
  return every_row;
}

bool ParseAudioSettings(const std::string& text, const std::vector<std::string>& row_folders,
                        AudioSettings* settings, int* line, std::string* error) {
  Section audio;
  bool audio_seen = false;
  std::vector<std::pair<std::string, Section>> rows;
  // The section that key lines go to; null until the first header, which is how a key before any
  // section is noticed.
  Section* current = nullptr;
  int number = 0;
  // Takes `number` by reference, so it tells the line being read at the time of the call.
  auto Fail = [&](const std::string& what) {
    *line = number;
    *error = what;
    return false;
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    // Steps over the line's end. A last line without one puts `at` beyond the text, which ends the
    // loop; text that ends in a newline gives no extra empty line.
    at = end + 1;
    // Counted before blank and comment lines are skipped, so the number is that of the line in the
    // file, from 1.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.find('\0') != std::string::npos) return Fail("行に 0 のバイトがあります");
    const std::string trimmed = Trim(raw);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      const size_t close = FindAscii(trimmed, 1, "]");
      if (close == std::string::npos) return Fail("']' がありません");
      const std::string after = Trim(trimmed.substr(close + 1));
      if (!after.empty() && after[0] != ';' && after[0] != '#') {
        return Fail("']' の後に余分な文字があります");
      }
      // Not trimmed, so "[ audio ]" is an unknown section; only the folder after "row " may have
      // blanks around it.
      const std::string name = trimmed.substr(1, close - 1);
      if (name == "audio") {
        if (audio_seen) return Fail("セクションが２度あります: [audio]");
        audio_seen = true;
        current = &audio;
        continue;
      }
      if (name.compare(0, 4, "row ") != 0)
        return Fail("不明なセクションです: [" + Shown(name) + "]");
      const std::string folder = Trim(name.substr(4));
      bool known = false;
      for (const std::string& f : row_folders) known = known || f == folder;
      if (!known) return Fail("スクリプトにない行です: [row " + Shown(folder) + "]");
      for (const auto& row : rows) {
        if (row.first == folder)
          return Fail("セクションが２度あります: [row " + Shown(folder) + "]");
      }
      rows.emplace_back(folder, Section());
      // Growing the vector may move the sections, so an older pointer into it would be stale. It
      // is set anew right after each growth.
      current = &rows.back().second;
      continue;
    }
    // A plain search will do here and for ';' and '#': second bytes of CP932 characters begin at
    // 0x40, above all three.
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return Fail("'=' がありません: " + Shown(trimmed));
    const std::string key = Trim(trimmed.substr(0, equals));
    std::string value = trimmed.substr(equals + 1);
    const size_t comment = value.find_first_of(";#");
    if (comment != std::string::npos) value.resize(comment);
    value = Trim(value);
    if (current == nullptr) return Fail("キーがセクションの外にあります: " + Shown(key));
    if (!IsKnownKey(key)) return Fail("不明なキーです: " + Shown(key));
    // Twice in one section is an error; the same key in [audio] and in a row is the way to
    // override it.
    if (current->count(key) != 0) return Fail("キーが２度あります: " + key);
    (*current)[key] = {value, number};
  }
  AudioSettings result;
  if (!Apply(audio, &result.every_row, line, error)) return false;
  for (const auto& [folder, section] : rows) {
    // Copies the finished limits for every row, so a row's section needs to hold only what
    // differs.
    AudioSettings::Row row{folder, result.every_row};
    if (!Apply(section, &row.limits, line, error)) return false;
    result.rows.push_back(row);
  }
  *settings = result;
  return true;
}
