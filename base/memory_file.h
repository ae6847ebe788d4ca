#pragma once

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

 private:
  CFileHandle file_;
};
