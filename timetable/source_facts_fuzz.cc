// Any bytes as a "sonBinder.facts": the reader stays inside them, and what
// it takes is written back to bytes that read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "timetable/source_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  source_facts::Contents contents;
  if (!source_facts::Parse(data, size, &contents)) return 0;
  const std::vector<unsigned char> written = source_facts::Write(contents);
  source_facts::Contents again;
  if (!source_facts::Parse(written.data(), written.size(), &again) ||
      again.sources.size() != contents.sources.size() || again.has_table != contents.has_table) {
    std::abort();
  }
  return 0;
}
