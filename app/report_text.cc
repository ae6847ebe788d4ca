#include "app/report_text.h"

#include <cmath>
#include <cstdio>

#include "platform/text_encoding.h"

std::string ReportLevelText(double value) {
  if (!std::isfinite(value)) return std::string();
  char text[40];
  std::snprintf(text, sizeof(text), "%.3f", value);
  // No "-0.000": the same text for a value just below and just above 0.
  if (std::string(text) == "-0.000") return "0.000";
  return text;
}

std::string ReportUtf8(const CString& cp932) {
  std::string utf8;
  if (!platform::Cp932ToUtf8(cp932.GetText(), &utf8)) {
    utf8 = platform::Cp932ToUtf8ForDisplay(cp932.GetText());
  }
  return utf8;
}
