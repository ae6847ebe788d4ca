#pragma once

#include "base/cstring.h"

// How a run names its project where more than one may be open at once (the
// window's title): the script's folder by its own name, then the script,
// "プロジェクトA\Dir.hed". `absolute_path` is the script's absolute CP932
// path ('\' or '/' as separators, never the second byte of a double-byte
// character); a script at the root keeps the whole path ("C:\Dir.hed",
// "/Dir.hed"), and a path without a separator is answered as it is.
CString ProjectLabelOf(const CString& absolute_path);
