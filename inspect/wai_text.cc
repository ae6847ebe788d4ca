#include <string>

#include "inspect/display_text.h"
#include "inspect/wai_table.h"

namespace {

void AppendRow(std::string* out, int64_t link, const WaiTable& t, int64_t count) {
  *out += Format("\t%10lld", static_cast<long long>(link));
  for (int64_t j = 0; j < count; ++j) *out += Format(",%10d", t.Value(link, j));
  *out += "\n";
}

}  // namespace

std::string WaiTableToXxiText(const WaiTable& t) {
  std::string out;
  // Without a Version statement the compiler writes -1 itself.
  if (t.version != -1) out += Format("Version = %d\n", t.version);
  if (!t.pairs.empty()) {
    out += "\ndata DWORD{\n";
    for (const auto& pair : t.pairs) out += "\t\"" + pair.first + Format("\" = %d\n", pair.second);
    out += "}\n";
  }
  // The link count comes first, so that the value and string counts after it
  // give every link its values and strings.
  out += Format("\nNumofLink   = %d\nNumofDWORD  = %d\nNumofString = %d\n", t.numof_link,
                t.numof_dword, t.numof_string);
  const int64_t links = t.Links();
  const int64_t per_link = t.ValuesPerLink();
  if (links == 0 || per_link == 0) return out;

  // Link 0 gives the defaults: every link starts with its values, and only
  // the links that differ from it need a row.
  for (int64_t j = 0; j < per_link; ++j) {
    if (t.Value(0, j) != 0)
      out += Format("DefaultDWORD[%lld] = %d\n", static_cast<long long>(j), t.Value(0, j));
  }
  out += "\nDWORD{\n";
  for (int64_t i = 1; i < links; ++i) {
    int64_t count = per_link;
    while (count > 0 && t.Value(i, count - 1) == t.Value(0, count - 1)) --count;
    if (count > 0) AppendRow(&out, i, t, count);
  }
  out += "}\n";
  return out;
}
