#include "script/ratio_conflicts.h"

#include "platform/file_system.h"

namespace {

bool OneFolder(const CString& a, const CString& b) {
  if (a == b) return true;
  // The folder text ends with its separator ("se\"), or is empty for the
  // current folder: with "." behind it, it names the folder itself.
  return platform::SameFolder((a + ".").GetText(), (b + ".").GetText());
}

}  // namespace

std::vector<CString> FindOggRatioConflicts(const CLinkScript& script, int rows) {
  std::vector<CString> messages;
  if (rows > script.GetCount()) rows = script.GetCount();
  for (int later = 1; later < rows; ++later) {
    const CCategoryEntry& entry = *script.GetEntry(later);
    if (!entry.ogg) continue;
    for (int earlier = 0; earlier < later; ++earlier) {
      const CCategoryEntry& first = *script.GetEntry(earlier);
      if (!first.ogg || first.ratio == entry.ratio ||
          !OneFolder(first.source_folder, entry.source_folder)) {
        continue;
      }
      CString message;
      message.Format(
          "[%s]%d番目と%d番目の行が同じフォルダを違うogg圧縮ratio(%dと%d)で指定しています",
          first.source_folder.GetText(), earlier + 1, later + 1, first.ratio, entry.ratio);
      messages.push_back(message);
      break;
    }
  }
  return messages;
}
