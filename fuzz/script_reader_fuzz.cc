// Feeds arbitrary bytes to the token reader and, when it accepts them, to
// the link-script checks; the places and descriptions of what either met
// are built as a failed load shows them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/token_file.h"
#include "script/link_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  CTokenFile tokens;
  const bool read = tokens.AnalyseText(data, static_cast<int32_t>(size));
  for (const TokenFault& fault : tokens.GetFaults()) {
    // A place lies within the text: no line or column below 1.
    if (fault.place.line < 1 || fault.place.column < 1 || fault.what.empty()) std::abort();
  }
  if (read) {
    CLinkScript script;
    if (!script.Parse(tokens)) {
      const CString found = DescribeFoundToken(tokens.GetToken(script.GetProblemToken()));
      if (found.GetLength() == 0) std::abort();
    }
    if (script.GetCount() > 0) script.GetEntry(script.GetCount() - 1);
  }
  return 0;
}
