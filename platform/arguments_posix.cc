// The arguments arrive in argv as UTF-8.
#include <string>

#include "platform/arguments.h"
#include "platform/text_encoding.h"

namespace platform {

ArgumentsResult ReadArguments(int argc, char** argv, std::string* cp932, std::string* shown) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  if (text.empty()) return ArgumentsResult::kNone;
  if (!SystemTextToCp932(text, cp932)) {
    *shown = EscapeNonAscii(text);
    return ArgumentsResult::kUnconvertible;
  }
  return ArgumentsResult::kText;
}

std::vector<std::string> ReadArgumentList(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

bool IsSystemHelpRequest(const std::string&) { return false; }

}  // namespace platform
