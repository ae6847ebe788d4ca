// Any bytes as a ".wai" file: the reader stays inside them, and whatever it
// accepts comes back from its XXI text through the table compiler as the
// very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspect/wai_table.h"
#include "tallyforge/xxi_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaiTable table;
  std::string error;
  if (!ReadWaiTable(data, size, &table, &error)) return 0;
  const std::string text = WaiTableToXxiText(table);
  static CXxiCompiler compiler;
  std::vector<unsigned char> image;
  if (!compiler.GetLexer().SetText(text.data(), text.size(), "fuzz.txt") || !compiler.Parse() ||
      !compiler.BuildWaiImage(&image)) {
    std::abort();
  }
  if (image.size() != size || !std::equal(image.begin(), image.end(), data)) std::abort();
  return 0;
}
