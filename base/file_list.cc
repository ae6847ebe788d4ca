#include "base/file_list.h"

#include "base/error_report.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

void CFileList::List(const CString& folder, const char* pattern) {
  names_.clear();
  complete_ = true;
  CString search = folder + pattern;
  platform::FolderListing listing = platform::ListFolder(search.GetText());
  for (const std::string& name : listing.names) names_.emplace_back(name.c_str());
  for (const std::string& bad : listing.unconvertible) {
    complete_ = false;
    ErrorBox("[%s%s]ファイル名をShift_JISに変換できません", folder.GetText(),
             platform::EscapeNonAscii(bad).c_str());
  }
}

int CFileList::GetCount() const { return static_cast<int>(names_.size()); }

CString CFileList::GetName(int index) const {
  if (index < 0 || index >= GetCount()) return CString();
  return names_[static_cast<size_t>(index)];
}
