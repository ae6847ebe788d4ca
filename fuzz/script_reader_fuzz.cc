// Feeds arbitrary bytes to the token reader and, when it accepts them, to
// the link-script checks.
#include <cstddef>
#include <cstdint>

#include "base/token_file.h"
#include "script/link_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CTokenFile tokens;
  if (tokens.AnalyseText(data, static_cast<int32_t>(size))) {
    CLinkScript script;
    script.Parse(tokens);
    if (script.GetCount() > 0) script.GetEntry(script.GetCount() - 1);
  }
  return 0;
}
