#pragma once

#include <string>
#include <vector>

#include "base/cstring.h"

// The names of the files of one folder that match a wildcard pattern, in
// the platform's fixed listing order.
class CFileList {
 public:
  // Searches `folder` immediately followed by `pattern` (the folder ends in
  // a separator, or is empty for the current folder). A missing folder or no
  // match gives an empty list. A name that has no CP932 form is shown with
  // ErrorBox and makes IsComplete false.
  void List(const CString& folder, const char* pattern);
  int GetCount() const;
  // The i-th name, or the empty string outside 0 to count - 1; valid until
  // the next List.
  const CString& GetName(int index) const;
  // False when the last listing met names it could not take.
  bool IsComplete() const { return complete_; }

 private:
  std::vector<CString> names_;
  bool complete_ = true;
};

// Why `folder` (CP932, with or without its trailing separator; empty for
// the current folder) is no folder, for a line after a message that names
// it: "というフォルダはありません", or "はフォルダではなくファイルです" when
// a file has its name. Null when it is a folder.
const char* NoFolderReason(const CString& folder);
