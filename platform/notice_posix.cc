/*
 * Writes notices to standard error as UTF-8, a null text as an empty one.
 */
#include <string>

#include "platform/console.h"
#include "platform/notice.h"
#include "platform/text_encoding.h"

namespace platform {

void ShowModalNotice(const char* caption, const char* text) {
  std::string line = Cp932ToUtf8ForDisplay(caption ? caption : "");
  line += ' ';
  line += Cp932ToUtf8ForDisplay(text ? text : "");
  line += '\n';
  WriteStderr(line);
  // With either stream redirected the run goes on without waiting for Enter.
  if (StdinIsTerminal() && StderrIsTerminal()) WaitForEnter();
}

void WriteDebugOutput(const char* text) { WriteStderr(Cp932ToUtf8ForDisplay(text ? text : "")); }

}  // namespace platform
