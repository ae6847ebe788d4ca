/*
 * Turns stored names, file times and numbers into UTF-8 text for output lines and JSON. A file
 * time is split into a day count and a time of day, the day count becomes a calendar date by
 * integer arithmetic, and Format joins the parts.
 */
#include "inspect/display_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

std::string DisplayText(const std::string& cp932) {
  return platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(cp932), false);
}

namespace {

// The civil date of day `days` after 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  // Counts from 0000-03-01 instead, so that a leap day is the last day of its counted year.
  days += 719468;
  // An era is 400 years, 146097 days. The division rounds down below zero as well: day -1 falls
  // into era -1, not 0.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing, which gives a year of the era from 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives mp 10, which becomes January 1 of the next
  // calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

std::string FileTimeText(uint64_t file_time, TimeText style) {
  constexpr uint64_t kTicksPerDay = 86400 * platform::kFileTimeTicksPerSecond;
  constexpr int64_t kDaysBefore1970 = platform::kUnixEpochAsFileTime / kTicksPerDay;
  static_assert(platform::kUnixEpochAsFileTime % kTicksPerDay == 0, "1970 starts a day");
  // Dividing before the cast keeps even UINT64_MAX within int64_t; days before 1970 come out
  // negative.
  const int64_t days = static_cast<int64_t>(file_time / kTicksPerDay) - kDaysBefore1970;
  const uint64_t in_day = file_time % kTicksPerDay;
  const unsigned seconds = static_cast<unsigned>(in_day / platform::kFileTimeTicksPerSecond);
  const unsigned fraction = static_cast<unsigned>(in_day % platform::kFileTimeTicksPerSecond);
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  const bool iso = style == TimeText::kIso;
  std::string text = Format("%04lld-%02u-%02u%c%02u:%02u:%02u", static_cast<long long>(year), month,
                            day, iso ? 'T' : ' ', seconds / 3600, seconds / 60 % 60, seconds % 60);
  if (!iso) return text;
  if (fraction != 0) text += Format(".%07u", fraction);
  return text + "Z";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // As unsigned char, the bytes of a multi-byte UTF-8 character are 0x80 or more and pass
  // unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += Format("\\u%04x", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up `args`, so the writing pass needs a copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    std::vector<char> area(static_cast<size_t>(length) + 1);
    std::vsnprintf(area.data(), area.size(), format, again);
    text.assign(area.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}
