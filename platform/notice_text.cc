#include <string>

#include "platform/notice.h"
#include "platform/text_encoding.h"

namespace platform {

std::string NoticeText(const char* caption, const char* text) {
  // The message keeps its own line feeds; other control bytes are shown.
  std::string line = EscapeControlBytes(Cp932ToUtf8ForDisplay(caption ? caption : ""), false);
  line += ' ';
  line += EscapeControlBytes(Cp932ToUtf8ForDisplay(text ? text : ""), true);
  line += '\n';
  return line;
}

}  // namespace platform
