#pragma once

#include <cstdint>

#include "base/cstring.h"
#include "base/file_handle.h"
#include "base/memory.h"

// Reads byte ranges at given offsets of one named file, opening it afresh
// for every read. Nothing is reported here: every failure is a false answer.
class CFileReader {
 public:
  ~CFileReader();
  // Remembers `path` when the file can be opened.
  bool Open(const CString& path);
  // Requires offset < file size and offset + n <= file size.
  bool ReadAt(uint32_t offset, void* destination, uint32_t n);
  // A little-endian 32-bit word; on success *offset grows by 4.
  bool ReadDword(uint32_t* offset, uint32_t* value);
  // Fills all of `block`; on success *offset grows by its size.
  bool ReadBlock(uint32_t* offset, CMemory& block);

 private:
  CFileHandle handle_;
  CString path_;
};
