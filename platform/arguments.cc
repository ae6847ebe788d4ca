/*
 * Cuts one CP932 command line into arguments in a single left-to-right pass, with one index shared
 * by every loop. Each round starts on a non-blank byte, saves the remaining text as `rest`, builds
 * `word` with quotes and backslashes resolved, then skips blanks to the next start.
 */
#include "platform/arguments.h"

#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<CommandArgument> SplitCommandLine(const std::string& text) {
  std::vector<CommandArgument> arguments;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  while (at < text.size()) {
    CommandArgument argument;
    argument.rest = text.substr(at);
    bool quoted = false;
    while (at < text.size() && (quoted || !IsBlank(text[at]))) {
      const char c = text[at];
      if (IsCp932LeadByte(static_cast<unsigned char>(c)) && at + 1 < text.size()) {
        argument.word.append(text, at, 2);
        at += 2;
      } else if (c == '\\') {
        size_t backslashes = 0;
        while (at < text.size() && text[at] == '\\') {
          ++backslashes;
          ++at;
        }
        // With three backslashes before a quote, one backslash and a literal quote are added. With
        // two, one is added and the quote stays unread, so the next round toggles quoting.
        if (at < text.size() && text[at] == '"') {
          argument.word.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument.word += '"';
            ++at;
          }
        } else {
          argument.word.append(backslashes, '\\');
        }
      } else if (c == '"') {
        // A quote does not end the word, so x"a b"y gives xa by, and "" alone gives an empty
        // argument.
        quoted = !quoted;
        ++at;
      } else {
        argument.word += c;
        ++at;
      }
    }
    while (at < text.size() && IsBlank(text[at])) ++at;
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace platform
