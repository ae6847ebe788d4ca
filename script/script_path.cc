/*
 * Splits a command-line text into folder and file name, working on a copy that it shortens by
 * writing zero bytes. Quotes are removed before the search for the last separator, and *location
 * is written only when the answer is kOk.
 */
#include "script/script_path.h"

#include "base/error_report.h"

CommandLineResult SplitScriptPath(const CString& text, ScriptLocation* location) {
  CString path = text;
  if (path.GetLength() == 0) return CommandLineResult::kEmpty;
  if (path[0] == '"') {
    // A quoted path is taken whole: blanks after its closing quote (cmd
    // leaves one before "> log.txt") belong to no file name.
    const int quoted_length = path.GetLength();
    // Stops at 1 to keep the opening quote, which the next step removes: a quote and a blank give
    // an empty path.
    int end = quoted_length;
    while (end > 1 && (path[end - 1] == ' ' || path[end - 1] == '\t')) --end;
    if (end < quoted_length) path[end] = '\0';
    path = CString(path.GetText() + 1);
    int length = path.GetLength();
    if (length > 0 && path[length - 1] == '"') path[length - 1] = '\0';
  }

  int length = path.GetLength();
  int separator = -1;
  // Runs forward because a backslash byte can be told from a second byte only by what precedes it.
  for (int i = 0; i < length;) {
    if (path.IsLeadByte(i)) {
      i += 2;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/') separator = i;
    i += 1;
  }

  if (separator < 0) {
    location->folder = "";
    location->file_name = path;
    return CommandLineResult::kOk;
  }
  if (separator == length - 1) {
    ErrorBox("引数の中にDir.hedが指定されていません");
    ProblemDetail("[%s]の後にファイル名がありません", path.GetText());
    return CommandLineResult::kNoScriptName;
  }
  // Taken before the cut, which overwrites the name's first byte: in "C:\data\Dir.hed" the zero
  // goes to index 8, the "D".
  location->file_name = CString(path.GetText() + separator + 1);
  path[separator + 1] = '\0';
  location->folder = path;
  return CommandLineResult::kOk;
}
