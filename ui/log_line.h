#pragma once

#include <cstdint>

#include "base/cstring.h"

// One line of the log: CP932 text without line breaks and its colour,
// red in bits 0 to 7, green in bits 8 to 15, blue in bits 16 to 23.
struct LogLine {
  CString text;
  uint32_t colour = 0;
};

// The 24-bit colour of a line printed with these parts, each taken modulo 256
// (its low 8 bits): red 300, green -1, blue 224 give 44, 255, 224.
inline uint32_t LogColour(int red, int green, int blue) {
  return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
         (static_cast<uint32_t>(blue) & 0xFFu) << 16;
}
