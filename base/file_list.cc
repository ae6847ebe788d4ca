/*
 * Lists the names in one folder that match a pattern, and tells why a path is no folder. List
 * drops the previous result, then keeps the names the platform could convert and reports the
 * others; GetName reads that result by index.
 */
#include "base/file_list.h"

#include "base/error_report.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

void CFileList::List(const CString& folder, const char* pattern) {
  names_.clear();
  complete_ = true;
  CString search = folder + pattern;
  platform::FolderListing listing = platform::ListFolder(search.GetText());
  names_.reserve(listing.names.size());
  for (const std::string& name : listing.names) names_.emplace_back(name.c_str());
  for (const std::string& bad : listing.unconvertible) {
    complete_ = false;
    ErrorBox("[%s%s]ファイル名をShift_JISに変換できません", folder.GetText(),
             platform::EscapeNonAscii(bad).c_str());
  }
}

int CFileList::GetCount() const { return static_cast<int>(names_.size()); }

const CString& CFileList::GetName(int index) const {
  // Static, so the reference handed out for a bad index outlives the call.
  static const CString kNone;
  if (index < 0 || index >= GetCount()) return kNone;
  return names_[static_cast<size_t>(index)];
}

const char* NoFolderReason(const CString& folder) {
  if (folder.GetLength() == 0 || platform::IsFolder(folder.GetText())) return nullptr;
  // The name without its trailing separator (never the second byte of a
  // double-byte character), as a file would have it.
  CString name = folder;
  int last = -1;
  // A lead byte steps over its partner, so last ends at the start of the final character: 2 for
  // "ab\", but 0 for one double-byte character, whose second byte is then not tested.
  for (int i = 0; i < name.GetLength(); i += name.IsLeadByte(i) ? 2 : 1) last = i;
  if (last >= 0 && (name[last] == '\\' || name[last] == '/')) name[last] = '\0';
  platform::FileHandle file = platform::OpenFileForRead(name.GetText());
  if (file == platform::kInvalidFile) return "というフォルダはありません";
  platform::CloseFile(file);
  return "はフォルダではなくファイルです";
}
