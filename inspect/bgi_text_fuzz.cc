// Any bytes as a ".bgi" file: the check of its decoded text stays inside
// the text, and a refusal names a byte of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inspect/bgi_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = SwapNibbles(data, size);
  size_t at = 0;
  std::string why;
  if (!IsXxiTableText(text, &at, &why) && (why.empty() || (size > 0 && at >= size))) std::abort();
  return 0;
}
