#pragma once

#include <vector>

#include "base/cstring.h"
#include "script/link_script.h"

// Two "ogg" rows whose source folders are one folder share its "ogg"
// folder and its timetable: with different ratios the later row would
// encode every file over the earlier row's, and each run would encode them
// all again. Such rows may share a folder only with the same ratio.
//
// Answers one message (CP932) for every "ogg" row among the first `rows`
// that shares its folder with an earlier "ogg" row of another ratio, in
// row order: the folder as the earlier row names it, both row numbers
// (counted from 1) and both ratios. Folders are one folder when their texts
// are equal byte for byte, or when both name one existing folder however
// they are spelled (platform::SameFolder: letter case where the file system
// folds it, '/' or '\', "." steps, links).
std::vector<CString> FindOggRatioConflicts(const CLinkScript& script, int rows);
