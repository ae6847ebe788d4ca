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
  // failure has been shown with ErrorBox, and after its message the place
  // in the file it names with ProblemDetail: "[file]N行目M文字目: " and
  // what was found there (for the token reader's failures, theirs).
  bool Load(const CString& file_name);
  // The checks of Load over tokens already read (Load without the file).
  // On false, GetProblemToken tells where.
  bool Parse(const CTokenFile& tokens);
  // The index of the token a failed Parse stopped at: the one of the wrong
  // kind or text, or one past the last when it was missing. For a missing
  // "#SonBinder", a string that is it but for upper and lower case, if any.
  int GetProblemToken() const { return problem_token_; }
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
  int problem_token_ = -1;
};

// What `token` is, for a line that says what was found (CP932): its kind
// and text ("文字列\"mp3\"", "数字12"; a long text cut short), or
// "ファイルの終わり" for none.
CString DescribeFoundToken(const CToken* token);
