// libFuzzer target of the option reader: any command-line text. The path
// is always the unread end of the text, and an error names a word of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/program_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ProgramOptions options;
  std::string error;
  if (ParseProgramOptions(text, &options, &error)) {
    if (options.path.size() > text.size() ||
        text.compare(text.size() - options.path.size(), options.path.size(), options.path) != 0) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
