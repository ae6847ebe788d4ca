/*
 * Owns at most one platform handle: OpenRead and Create both close the held one first, and the
 * destructor closes what is left.
 */
#include "base/file_handle.h"

CFileHandle::~CFileHandle() { Close(); }

bool CFileHandle::OpenRead(const char* path) {
  Close();
  platform::FileFacts facts;
  handle_ = platform::OpenFileForRead(path, &facts);
  if (handle_ == platform::kInvalidFile) return false;
  write_time_ = facts.write_time;
  size_at_open_ = facts.size;
  return true;
}

bool CFileHandle::Create(const char* path) {
  Close();
  return Adopt(platform::CreateFileForWrite(path));
}

bool CFileHandle::Adopt(platform::FileHandle handle) {
  handle_ = handle;
  if (handle_ == platform::kInvalidFile) return false;
  if (!platform::GetFileWriteTime(handle_, &write_time_)) write_time_ = 0;
  return true;
}

void CFileHandle::Close() {
  if (handle_ != platform::kInvalidFile) platform::CloseFile(handle_);
  // The invalid mark makes a repeated Close, such as the destructor's after an explicit one, do
  // nothing.
  handle_ = platform::kInvalidFile;
}
