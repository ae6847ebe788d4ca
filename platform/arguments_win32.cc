// Windows hands a program one command line, in UTF-16: the text after the
// program's name is taken from it as it is (spaces and quotes included),
// not from main's argv, which the C library has cut at spaces and converted
// to the system code page.
#include <windows.h>

#include <string>

#include "platform/arguments.h"
#include "platform/text_encoding.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The command line after the program's name, by the rule Windows itself
// uses for that first word: quoted up to the next quote, otherwise up to
// the first blank.
std::wstring TextAfterProgramName(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p != L'\0' && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && !IsBlank(*p)) ++p;
  }
  while (IsBlank(*p)) ++p;
  return p;
}

}  // namespace

ArgumentsResult ReadArguments(int argc, char** argv, std::string* cp932, std::string* shown) {
  (void)argc;
  (void)argv;
  const wchar_t* line = ::GetCommandLineW();
  std::wstring text = TextAfterProgramName(line != nullptr ? line : L"");
  if (text.empty()) return ArgumentsResult::kNone;
  // A backslash is a separator here, as in the program's own paths; only
  // characters without an exact CP932 form make the text unusable.
  if (!WideToCp932(text, cp932)) {
    std::string utf8;
    if (!WideToUtf8(text, &utf8)) utf8 = "?";
    *shown = EscapeNonAscii(utf8);
    return ArgumentsResult::kUnconvertible;
  }
  return ArgumentsResult::kText;
}

}  // namespace platform
