#include "script/project_label.h"

#include <vector>

CString ProjectLabelOf(const CString& absolute_path) {
  CString path = absolute_path;
  const int length = path.GetLength();
  // Where each run of separators starts, stepping over double-byte
  // characters; "a\\\\b" has one run.
  std::vector<int> runs;
  bool in_run = false;
  for (int i = 0; i < length; ++i) {
    if (path.IsLeadByte(i)) {
      ++i;
      in_run = false;
      continue;
    }
    const bool separator = path[i] == '\\' || path[i] == '/';
    if (separator && !in_run) runs.push_back(i);
    in_run = separator;
  }
  if (runs.size() < 2) return path;
  // The folder's name begins after the run of separators before the last.
  int begin = runs[runs.size() - 2];
  while (begin < length && (path[begin] == '\\' || path[begin] == '/')) ++begin;
  return CString(path.GetText() + begin);
}
