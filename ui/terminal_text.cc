#include "ui/terminal_text.h"

#include "platform/text_encoding.h"

std::string TerminalText(const char* cp932_text) {
  return platform::EscapeControlBytes(platform::Cp932ToUtf8ForDisplay(cp932_text ? cp932_text : ""),
                                      false);
}

std::string TerminalLogLine(const char* cp932_text, int red, int green, int blue, bool colour) {
  std::string line = TerminalText(cp932_text);
  if (!colour) return line + "\n";
  return "\x1b[38;2;" + std::to_string(red & 0xFF) + ";" + std::to_string(green & 0xFF) + ";" +
         std::to_string(blue & 0xFF) + "m" + line + "\x1b[0m\n";
}

std::string TerminalProgressLine(int percent, const char* file, const char* volume) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  constexpr int kWidth = 24;
  const int filled = percent * kWidth / 100;
  std::string bar = "[";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '.');
  bar += "] " + std::to_string(percent) + "%";
  return bar + "  " + TerminalText(file) + " -> " + TerminalText(volume);
}
