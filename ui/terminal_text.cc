/*
 * Builds the strings a terminal display prints, from CP932 text and log colours. Text goes through
 * TerminalText, while a colour becomes a three-bit number in TerminalBasicColour and then an
 * escape sequence in TerminalColour; TerminalLogLine joins the two. AppendTerminalLogLine is a
 * shortcut that must give the same bytes. CutToColumns expects text that is already UTF-8 and
 * holds no escape sequences, since it would count their bytes as columns.
 */
#include "ui/terminal_text.h"

#include <cstdint>

#include "platform/text_encoding.h"

std::string TerminalText(const char* cp932_text) {
  return platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(cp932_text ? cp932_text : ""),
                                      false);
}

int TerminalBasicColour(int red, int green, int blue) {
  const int lit = ((red & 0xFF) >= 128 ? 1 : 0) | ((green & 0xFF) >= 128 ? 2 : 0) |
                  ((blue & 0xFF) >= 128 ? 4 : 0);
  // All three bits fold into 0, so callers test one value for the default foreground; (200, 130,
  // 10) gives 1 + 2 = 3.
  return lit == 7 ? 0 : lit;
}

std::string TerminalColour(int red, int green, int blue) {
  const int lit = TerminalBasicColour(red, green, blue);
  if (lit == 0) return "";
  return "\x1b[1;3" + std::to_string(lit) + "m";
}

std::string TerminalLogLine(const char* cp932_text, int red, int green, int blue, bool colour) {
  std::string line = TerminalText(cp932_text);
  const std::string sgr = colour ? TerminalColour(red, green, blue) : std::string();
  if (sgr.empty()) return line + "\n";
  return sgr + line + "\x1b[0m\n";
}

void AppendTerminalLogLine(std::string* out, const char* cp932_text, int red, int green, int blue,
                           bool colour) {
  const char* text = cp932_text ? cp932_text : "";
  size_t length = 0;
  // Printable ASCII and tabs are their own UTF-8 and their own escape.
  for (;; ++length) {
    const unsigned char b = static_cast<unsigned char>(text[length]);
    if (b == 0) break;
    // Nothing has been appended yet, so the slower path can redo the whole text from its start.
    if ((b < 0x20 && b != '\t') || b >= 0x7F) {
      *out += TerminalLogLine(text, red, green, blue, colour);
      return;
    }
  }
  const std::string sgr = colour ? TerminalColour(red, green, blue) : std::string();
  *out += sgr;
  out->append(text, length);
  if (!sgr.empty()) *out += "\x1b[0m";
  *out += '\n';
}

std::string TerminalProgressLine(int percent, const char* file, const char* volume) {
  // Clamped first, as a negative count cast to size_t below would be huge.
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  constexpr int kWidth = 24;
  // Rounds down, so the bar fills only at 100: 99 * 24 / 100 is 23.
  const int filled = percent * kWidth / 100;
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  bar += "] " + std::to_string(percent) + "%";
  return bar + "  " + TerminalText(file) + " -> " + TerminalText(volume);
}

namespace {

// Columns taken by the code point `c` on a terminal.
int ColumnsOf(uint32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

std::string CutToColumns(const std::string& text, int columns) {
  size_t i = 0;
  int used = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is shortened, so the loop below never reads past
    // it.
    if (i + length > text.size()) length = text.size() - i;
    // Keeps the lead byte's payload bits: for three bytes the mask is 0x0F, so E8 A1 A8 gives
    // 0x8868.
    uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const int width = ColumnsOf(c);
    if (used + width > columns) break;
    used += width;
    i += length;
  }
  return text.substr(0, i);
}
