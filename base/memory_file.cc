/*
 * Moves a whole file into or out of the buffer in one read or write, keeping the file open only
 * for that call. A failed open or create is silent; a failed read or write shows a message with
 * the path.
 */
#include "base/memory_file.h"

#include "base/error_report.h"

bool CMemoryFile::Load(const char* path) {
  if (!file_.OpenRead(path)) return false;
  uint64_t size = 0;
  if (!platform::GetFileSize(file_.Get(), &size) || size > 0x7FFFFFFFu) {
    file_.Close();
    return ErrorBox("CMemoryFile::Load(%s) ファイルサイズが2Gを超えています", path);
  }
  // An empty file fails here, without a message of its own.
  if (!Alloc(static_cast<int32_t>(size))) {
    file_.Close();
    return false;
  }
  uint32_t done = 0;
  // A read that succeeds but comes up short also counts as a failure.
  bool ok = platform::ReadFile(file_.Get(), GetData(), static_cast<uint32_t>(size), &done) &&
            done == size;
  file_.Close();
  if (!ok) return ErrorBox("CMemoryFile::Load(%s) ファイルのロードに失敗しました", path);
  return true;
}

bool CMemoryFile::Save(const char* path) {
  if (!file_.Create(path)) return false;
  bool ok = GetSize() == 0 ||
            platform::WriteFile(file_.Get(), GetData(), static_cast<uint32_t>(GetSize()));
  file_.Close();
  if (!ok) return ErrorBox("CMemoryFile::Save(%s) ファイルのセーブに失敗しました", path);
  return true;
}
