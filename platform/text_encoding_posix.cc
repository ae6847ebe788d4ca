#include <errno.h>
#include <iconv.h>

#include "platform/text_encoding.h"

// The two conversions, through iconv.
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

// Bytes below 0x80 are the same characters in CP932 and in UTF-8, and
// most paths hold nothing else: those are copied without iconv, which
// costs more than the look-up of the file they name.
bool CopyIfAscii(const std::string& text, std::string* out) {
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  *out = text;
  return true;
}

}  // namespace

bool Cp932ToUtf8(const std::string& text, std::string* out) {
  if (CopyIfAscii(text, out)) return true;
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Convert(text, out);
}

bool Utf8ToCp932(const std::string& text, std::string* out) {
  if (CopyIfAscii(text, out)) return true;
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Convert(text, out);
}

bool SystemPathsUseBackslash() { return false; }

}  // namespace platform
