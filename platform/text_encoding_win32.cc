/*
 * Converts text between CP932, UTF-8 and UTF-16 through the two Win32 code page calls, with UTF-16
 * as the middle form. Two helpers do the work for every direction, and the public functions choose
 * the code page and flags. The flags make conversion strict: text that cannot be converted yields
 * false rather than a substitute character.
 */
#include <windows.h>

#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

constexpr UINT kCp932 = 932;

bool ToWide(UINT code_page, DWORD flags, const std::string& text, std::wstring* out) {
  out->clear();
  // The system call treats a length of zero as an error, so empty text is answered here as a
  // success.
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  // Without a buffer the call only measures: the CP932 bytes 95 5C need 1 unit, and an invalid
  // sequence gives 0.
  int n = ::MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return ::MultiByteToWideChar(code_page, flags, text.data(), size, &(*out)[0], n) == n;
}

bool FromWide(UINT code_page, DWORD flags, const std::wstring& text, std::string* out,
              bool check_default) {
  out->clear();
  if (text.empty()) return true;
  int size = static_cast<int>(text.size());
  BOOL used_default = FALSE;
  // For UTF-8 the system call rejects a non-null pointer here, so only the CP932 callers ask about
  // a default character.
  BOOL* used = check_default ? &used_default : nullptr;
  int n = ::WideCharToMultiByte(code_page, flags, text.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) return false;
  out->resize(static_cast<size_t>(n));
  int written =
      ::WideCharToMultiByte(code_page, flags, text.data(), size, &(*out)[0], n, nullptr, used);
  return written == n && !used_default;
}

}  // namespace

bool Cp932ToWide(const std::string& text, std::wstring* out) {
  return ToWide(kCp932, MB_ERR_INVALID_CHARS, text, out);
}

bool WideToCp932(const std::wstring& text, std::string* out) {
  if (!FromWide(kCp932, WC_NO_BEST_FIT_CHARS, text, out, true)) return false;
  // Several characters share one CP932 form (the NEC and IBM duplicates):
  // only a form that reads back as the very same text names the same file.
  std::wstring back;
  return Cp932ToWide(*out, &back) && back == text;
}

bool Utf8ToWide(const std::string& text, std::wstring* out) {
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, out);
}

bool WideToUtf8(const std::wstring& text, std::string* out) {
  return FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, text, out, false);
}

bool Cp932ToUtf8(const std::string& text, std::string* out) {
  std::wstring wide;
  return Cp932ToWide(text, &wide) && WideToUtf8(wide, out);
}

// Unlike WideToCp932 this does not read the result back; SystemTextToCp932 makes that comparison
// itself.
bool Utf8ToCp932(const std::string& text, std::string* out) {
  std::wstring wide;
  return Utf8ToWide(text, &wide) && FromWide(kCp932, WC_NO_BEST_FIT_CHARS, wide, out, true);
}

bool SystemPathsUseBackslash() { return true; }

}  // namespace platform
