/*
 * Turns the model's texts and byte counts into text for the page; CP932 is converted to UTF-8
 * before it is escaped, so that no half of a two-byte character is taken for a character of its
 * own.
 */
#include "app/report_html_text.h"

#include <cstdio>

#include "app/report_text.h"

std::string HtmlEscaped(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Tested on the unsigned byte: where char is signed, a UTF-8 byte from 0x80 up is negative
        // and would pass for a control byte.
        if (b < 0x20 || b == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\x%02X", b);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string HtmlText(const CString& cp932) { return HtmlEscaped(ReportUtf8(cp932)); }

std::string HtmlBytes(uint64_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string out;
  // 1234567 has 7 digits, so blanks go in at i = 1 and i = 4, with 6 and 3 digits left.
  for (size_t i = 0; i < digits.size(); ++i) {
    // U+202F, a narrow no-break space: the groups stay on one line.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\xE2\x80\xAF";
    out += digits[i];
  }
  return out;
}
