#pragma once

#include <memory>
#include <vector>

#include "base/cstring.h"
#include "base/token_file.h"
#include "script/category_entry.h"

// The parsed link script: "#SonBinder", the link name, then rows of six
// tokens. Load is called once, before anything else.
class CLinkScript {
 public:
  // True when the whole script was read and every row is complete; every
  // failure has been shown with ErrorBox.
  bool Load(const CString& file_name);
  // The checks of Load over tokens already read (Load without the file).
  bool Parse(const CTokenFile& tokens);
  // The link name with its last six bytes upper-cased.
  CString GetLinkName() const { return link_name_; }
  LinkKind GetLinkKind() const { return kind_; }
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Null for an index outside 0 to count - 1.
  const CCategoryEntry* GetEntry(int index) const;

 private:
  std::vector<std::unique_ptr<CCategoryEntry>> entries_;
  CString link_name_;
  LinkKind kind_ = kLinkKindW;
};
