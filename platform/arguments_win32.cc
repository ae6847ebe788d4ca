// Windows hands a program one command line, in UTF-16: the text after the
// program's name is taken from it as it is (spaces and quotes included),
// not from main's argv, which the C library has cut at spaces and converted
// to the system code page.
#include <windows.h>

#include <string>
#include <vector>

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

// The text without the blanks at its end. cmd leaves the blank before a
// redirection or a pipe in the line it hands over ("x.hed" > log.txt gives
// `"x.hed" `); no Windows file name ends in a blank, so none is cut here.
std::wstring WithoutTrailingBlanks(std::wstring text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  text.resize(end);
  return text;
}

// One argument of a command line by the C library's rules, from `*p` on:
// blanks end it outside quotes; 2n backslashes before a quote give n and
// the quote opens or closes quoting; 2n+1 give n and a literal quote; other
// backslashes are literal.
std::wstring NextArgument(const wchar_t** p) {
  std::wstring out;
  bool quoted = false;
  const wchar_t* at = *p;
  while (*at != L'\0' && (quoted || !IsBlank(*at))) {
    if (*at == L'\\') {
      size_t backslashes = 0;
      while (*at == L'\\') {
        ++backslashes;
        ++at;
      }
      if (*at == L'"') {
        out.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          out += L'"';
          ++at;
        }
      } else {
        out.append(backslashes, L'\\');
      }
    } else if (*at == L'"') {
      quoted = !quoted;
      ++at;
    } else {
      out += *at++;
    }
  }
  while (IsBlank(*at)) ++at;
  *p = at;
  return out;
}

}  // namespace

ArgumentsResult ReadArguments(int argc, char** argv, std::string* cp932, std::string* shown) {
  (void)argc;
  (void)argv;
  const wchar_t* line = ::GetCommandLineW();
  std::wstring text = WithoutTrailingBlanks(TextAfterProgramName(line != nullptr ? line : L""));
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

ArgumentsResult ReadCommandArguments(int argc, char** argv, std::vector<CommandArgument>* arguments,
                                     std::string* shown) {
  arguments->clear();
  std::string text;
  const ArgumentsResult result = ReadArguments(argc, argv, &text, shown);
  // Cut in CP932, stepping over double-byte characters, exactly as the C
  // library cuts the UTF-16 line: no second byte is a blank or a quote.
  if (result == ArgumentsResult::kText) *arguments = SplitCommandLine(text);
  return result;
}

std::vector<std::string> ReadArgumentList(int argc, char** argv) {
  (void)argc;
  (void)argv;
  const wchar_t* line = ::GetCommandLineW();
  std::wstring rest = TextAfterProgramName(line != nullptr ? line : L"");
  std::vector<std::string> arguments;
  const wchar_t* p = rest.c_str();
  while (*p != L'\0') {
    std::string utf8;
    // Not even UTF-16 (an unpaired surrogate): such an argument names no file.
    if (!WideToUtf8(NextArgument(&p), &utf8)) utf8 = "?";
    arguments.push_back(utf8);
  }
  return arguments;
}

bool IsSystemHelpRequest(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end) == "/?";
}

}  // namespace platform
