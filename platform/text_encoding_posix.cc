#include <errno.h>
#include <iconv.h>

#include <cstdio>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// One-shot conversion of the whole text. iconv descriptors are opened per
// call: conversions are short (paths, messages) and this keeps the code free
// of shared state.
bool Convert(const char* to, const char* from, const std::string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(text.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = &result[0];
  size_t out_left = result.size();
  size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  bool ok = rc != static_cast<size_t>(-1) && in_left == 0;
  if (ok) {
    // Flush any shift state (none for these encodings, but cheap).
    ok = iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<size_t>(-1);
  }
  iconv_close(cd);
  if (!ok) return false;
  result.resize(result.size() - out_left);
  *out = std::move(result);
  return true;
}

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof(buf), "\\x%02X", b);
  return buf;
}

}  // namespace

bool Cp932ToUtf8(const std::string& text, std::string* out) {
  return Convert("UTF-8", "CP932", text, out);
}

bool Utf8ToCp932(const std::string& text, std::string* out) {
  return Convert("CP932", "UTF-8", text, out);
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
