// The checks and escapes over the backend's two conversions: they call no
// system function and are the same on every platform.
#include "platform/text_encoding.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof(buf), "\\x%02X", b);
  return buf;
}

}  // namespace

bool SystemTextToCp932(const std::string& text, std::string* out) {
  // ASCII is the same in both encodings: the round trip below would give
  // the text itself.
  bool ascii = true;
  bool backslash = false;
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
    if (ch == '\\') backslash = true;
  }
  if (ascii) {
    if (backslash && !SystemPathsUseBackslash()) return false;
    *out = text;
    return true;
  }
  std::string back;
  if (!Utf8ToCp932(text, out) || !Cp932ToUtf8(*out, &back) || back != text) return false;
  for (size_t i = 0; i < out->size(); ++i) {
    unsigned char b = static_cast<unsigned char>((*out)[i]);
    if (IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\' && !SystemPathsUseBackslash()) {
      return false;
    }
  }
  return true;
}

std::string Cp932ToUtf8ForDisplay(const std::string& text) {
  std::string whole;
  if (Cp932ToUtf8(text, &whole)) return whole;
  // Convert character by character so that one bad byte spoils only itself.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    size_t len = (IsCp932LeadByte(b) && i + 1 < text.size()) ? 2 : 1;
    std::string piece;
    if (Cp932ToUtf8(text.substr(i, len), &piece)) {
      out += piece;
    } else {
      for (size_t k = 0; k < len; ++k) out += Hex(static_cast<unsigned char>(text[i + k]));
    }
    i += len;
  }
  return out;
}

std::string EscapeControlBytes(const std::string& text, bool keep_line_feeds) {
  // Most text holds no control byte at all: it is its own escape.
  const auto kept = [keep_line_feeds](unsigned char b) {
    return !(b < 0x20 || b == 0x7F) || b == '\t' || (keep_line_feeds && b == '\n');
  };
  size_t first = 0;
  while (first < text.size() && kept(static_cast<unsigned char>(text[first]))) ++first;
  if (first == text.size()) return text;
  std::string out(text, 0, first);
  out.reserve(text.size());
  for (size_t i = first; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (kept(b)) {
      out += static_cast<char>(b);
    } else {
      out += Hex(b);
    }
  }
  return out;
}

std::string EscapeNonAscii(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += Hex(b);
    }
  }
  return out;
}

}  // namespace platform
