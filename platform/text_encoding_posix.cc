#include <errno.h>
#include <iconv.h>

#include <cstdio>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// A conversion descriptor per direction and thread, opened on first use:
// opening one costs more than converting a path, and a descriptor must not
// be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Convert(const std::string& text, std::string* out) {
    out->clear();
    if (text.empty()) return true;
    if (!Valid()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string result(text.size() * 4 + 16, '\0');
    char* in_ptr = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* out_ptr = &result[0];
    size_t out_left = result.size();
    size_t rc = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
    if (rc == static_cast<size_t>(-1) || in_left != 0) return false;
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) return false;
    result.resize(result.size() - out_left);
    *out = std::move(result);
    return true;
  }

 private:
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t cd_;
};

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof(buf), "\\x%02X", b);
  return buf;
}

}  // namespace

bool Cp932ToUtf8(const std::string& text, std::string* out) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Convert(text, out);
}

bool Utf8ToCp932(const std::string& text, std::string* out) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Convert(text, out);
}

bool SystemTextToCp932(const std::string& text, std::string* out) {
  std::string back;
  if (!Utf8ToCp932(text, out) || !Cp932ToUtf8(*out, &back) || back != text) return false;
  for (size_t i = 0; i < out->size(); ++i) {
    unsigned char b = static_cast<unsigned char>((*out)[i]);
    if (IsCp932LeadByte(b)) {
      ++i;
    } else if (b == '\\') {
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
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    bool control = b < 0x20 || b == 0x7F;
    if (control && b != '\t' && !(keep_line_feeds && b == '\n')) {
      out += Hex(b);
    } else {
      out += static_cast<char>(b);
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
