#pragma once

#include "base/cstring.h"
#include "base/file_handle.h"
#include "base/memory.h"

// A CMemory that loads itself from a whole file and saves itself as one.
class CMemoryFile final : public CMemory {
 public:
  // Replaces the buffer with the whole file. False without a message when the
  // file cannot be opened or is empty; with a message when it is over 2 GiB
  // or the read fails or is short.
  bool Load(const char* path);
  // Writes the whole buffer as the file's new contents. False without a
  // message when the file cannot be created; with one when a write fails.
  bool Save(const char* path);
  // The same, but a failed write's message is put into *failure instead of
  // being shown (it stays empty otherwise), so that a caller on another
  // thread can show it later in its place.
  bool Save(const char* path, CString* failure);

 private:
  CFileHandle file_;
};
