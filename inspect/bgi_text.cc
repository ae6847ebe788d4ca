/*
 * Turns the stored bytes of a loop table into text and decides whether that text has the shape of
 * an XXI table. IsXxiTableText makes one forward pass, in which comments and quoted keys are
 * skipped whole and other bytes are judged one by one, then looks back from the end for the
 * closing brace. It checks no grammar: tokens in a senseless order still pass.
 */
#include "inspect/bgi_text.h"

#include <cstdio>

#include "platform/text_encoding.h"

std::string SwapNibbles(const unsigned char* bytes, size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // The shift works in int and the cast drops what lies above bit 7: 0x65 gives 0x06 | 0x650 =
    // 0x656, stored as 0x56, the letter V.
    text[i] = static_cast<char>((bytes[i] >> 4) | (bytes[i] << 4));
  }
  return text;
}

namespace {

bool IsTokenByte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
         b == ',' || b == '-' || b == '=' || b == '[' || b == ']' || b == '{' || b == '}';
}

bool IsBlankByte(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

bool Fail(size_t position, const std::string& reason, size_t* at, std::string* why) {
  *at = position;
  *why = reason;
  return false;
}

}  // namespace

bool IsXxiTableText(const std::string& text, size_t* at, std::string* why) {
  if (text.compare(0, 7, "Version") != 0) {
    return Fail(0, "it does not begin with \"Version\"", at, why);
  }
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '/' && i + 1 < size && text[i + 1] == '/') {
      // A comment, to its line feed; two-byte characters are whole.
      for (i += 2; i < size && text[i] != '\n'; ++i) {
        if (platform::IsCp932LeadByte(static_cast<unsigned char>(text[i]))) ++i;
      }
      // A complete comment leaves i at size or below. Only a lead byte in the last place, whose
      // partner is stepped over unread, takes i to size + 1.
      if (i > size) return Fail(size - 1, "a two-byte character is cut short", at, why);
      continue;
    }
    if (b == '"') {
      const size_t opened = i;
      for (++i; i < size && text[i] != '"'; ++i) {
        // A quote directly after a lead byte counts as its second half and does not close the key.
        if (platform::IsCp932LeadByte(static_cast<unsigned char>(text[i]))) ++i;
      }
      if (i >= size) return Fail(opened, "a quoted key is not closed", at, why);
      ++i;
      continue;
    }
    if (!IsTokenByte(b) && !IsBlankByte(b)) {
      char reason[64];
      std::snprintf(reason, sizeof(reason), "byte 0x%02X begins no XXI token", b);
      return Fail(i, reason, at, why);
    }
    ++i;
  }
  size_t last = size;
  while (last > 0 && IsBlankByte(static_cast<unsigned char>(text[last - 1]))) --last;
  if (last == 0 || text[last - 1] != '}') {
    return Fail(last == 0 ? 0 : last - 1, "it does not end with \"}\"", at, why);
  }
  return true;
}
