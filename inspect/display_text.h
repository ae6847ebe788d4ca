#pragma once

#include <cstdint>
#include <string>

#include "printf_format.h"

// Text for the inspector's output, which is UTF-8 like the platform's
// console text.

// CP932 bytes (a stored name, a path) as UTF-8 for a line of output: bytes
// without a UTF-8 form and control bytes are written as \xNN.
std::string DisplayText(const std::string& cp932);

// How FileTimeText writes a time.
enum class TimeText {
  // ISO 8601: "2020-01-01T00:00:00Z", with the seven digits of the
  // fraction ("...00.5000000Z") when it is not whole.
  kIso,
  // To the second, for a person: "2020-01-01 00:00:00", the fraction dropped.
  kToTheSecond,
};
// A Windows file time (100 ns units since 1601-01-01 UTC) as UTC text, for
// every value a file time can take.
std::string FileTimeText(uint64_t file_time, TimeText style = TimeText::kIso);

// `text` (UTF-8) as a JSON string literal with its quotes.
std::string JsonString(const std::string& text);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) SONBINDER_PRINTF(1, 2);
