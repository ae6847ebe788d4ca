#include "tallyforge/last_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text_encoding.h"

namespace {

constexpr int kMessageArea = 1024;

char g_format_area[kMessageArea];
char g_last_message[kMessageArea];

// Where a message cut to `length` bytes must end so that it does not end
// with the first byte of a double-byte character.
size_t CutAtWholeCharacter(const char* text, size_t length) {
  size_t i = 0;
  while (i < length) {
    size_t step = platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > length) return i;
    i += step;
  }
  return length;
}

}  // namespace

bool SetLastMessage(const char* format, ...) {
  g_format_area[0] = '\0';
  va_list args;
  va_start(args, format);
  int needed = std::vsnprintf(g_format_area, sizeof(g_format_area), format, args);
  va_end(args);
  if (needed < 0) g_format_area[0] = '\0';
  size_t length = std::strlen(g_format_area);
  if (needed >= kMessageArea) length = CutAtWholeCharacter(g_format_area, length);
  std::memcpy(g_last_message, g_format_area, length);
  g_last_message[length] = '\0';
  return false;
}

const char* GetLastMessage() { return g_last_message; }
