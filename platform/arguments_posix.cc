// The arguments arrive in argv as UTF-8.
#include <string>

#include "platform/arguments.h"
#include "platform/text_encoding.h"

namespace platform {

ArgumentsResult ReadArguments(int argc, char** argv, std::string* cp932, std::string* shown) {
  std::string text;
  // Starts at 1 to skip the program's name. The joining lets an unquoted path with a space, split
  // into "my" and "w/Dir.hed", come back as one text.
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

ArgumentsResult ReadCommandArguments(int argc, char** argv, std::vector<CommandArgument>* arguments,
                                     std::string* shown) {
  arguments->clear();
  std::string whole;
  const ArgumentsResult result = ReadArguments(argc, argv, &whole, shown);
  // The joined text serves only as a check here. On failure `arguments` stays empty and `shown`
  // covers the whole command line, not just the bad argument.
  if (result != ArgumentsResult::kText) return result;
  // Each argument converts on its own as it did within the whole text.
  std::vector<std::string> words(static_cast<size_t>(argc > 1 ? argc - 1 : 0));
  for (int i = 1; i < argc; ++i) {
    if (!SystemTextToCp932(argv[i], &words[static_cast<size_t>(i - 1)])) {
      *shown = EscapeNonAscii(argv[i]);
      return ArgumentsResult::kUnconvertible;
    }
  }
  std::string rest;
  // Goes from last to first so each `rest` extends the one after it: for "a" and "b" it is "b",
  // then "a b". Inserting at the front restores argv order.
  for (size_t i = words.size(); i-- > 0;) {
    rest = i + 1 < words.size() ? words[i] + " " + rest : words[i];
    arguments->insert(arguments->begin(), CommandArgument{words[i], rest});
  }
  return ArgumentsResult::kText;
}

std::vector<std::string> ReadArgumentList(int argc, char** argv) {
  // With argc 0 both ends are argv itself, giving an empty list instead of a start beyond the end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

bool IsSystemHelpRequest(const std::string&) { return false; }

}  // namespace platform
