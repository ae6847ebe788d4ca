#pragma once

#include "base/cstring.h"

// The script path taken apart: `folder` keeps its trailing separator and is
// empty when the path names no folder.
struct ScriptLocation {
  CString folder;
  CString file_name;
};

enum class CommandLineResult {
  kOk,
  kEmpty,         // nothing to run: no message
  kNoScriptName,  // the path ends with a separator (message shown)
};

// A text that opens with a double quote loses the blanks (spaces, tabs) at
// its end, that quote and then one closing quote. Then cuts the
// text at its last separator ('\' or '/', never the second byte of a
// double-byte character). The text is one path: it is not split at spaces.
CommandLineResult SplitScriptPath(const CString& text, ScriptLocation* location);
