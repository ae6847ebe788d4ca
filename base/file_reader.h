#pragma once

#include <cstdint>

#include "base/cstring.h"
#include "base/file_handle.h"
#include "base/memory.h"

// Reads byte ranges at given offsets of one named file, which stays open
// from Open to destruction (or the next Open): one open and one size query
// per file, however many ranges are read. The first bytes of the file are
// kept in memory, so reads among the header chunks cost no system call.
// Nothing is reported here: every failure is a false answer.
class CFileReader {
 public:
  CFileReader() = default;
  ~CFileReader();
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // Opens `path` and takes its size and last-write time.
  bool Open(const CString& path);
  // Requires offset < file size and offset + n <= file size.
  bool ReadAt(uint32_t offset, void* destination, uint32_t n);
  // A little-endian 32-bit word; on success *offset grows by 4.
  bool ReadDword(uint32_t* offset, uint32_t* value);
  // Fills all of `block`; on success *offset grows by its size.
  bool ReadBlock(uint32_t* offset, CMemory& block);

  // The open file's size and last-write time (a Windows file time), as
  // taken by Open.
  uint64_t GetSize() const { return file_size_; }
  uint64_t GetWriteTime() const { return handle_.GetWriteTime(); }

  enum class WholeResult {
    kRead,
    kEmpty,     // the file holds no byte (no message of its own)
    kTooLarge,  // over 2 GiB
    kNoMemory,  // no memory for the image (no message: the caller tells it)
    kFailed,    // the read failed or came up short
  };
  // Replaces `image` with the whole file, read from the open handle. Shows
  // nothing, so that any thread may call it.
  WholeResult ReadWhole(CMemory* image);

 private:
  bool ReadFromFile(uint64_t offset, void* destination, uint32_t n);

  CFileHandle handle_;
  uint64_t file_size_ = 0;
  // The file's first bytes (up to kHeadBytes), read once by Open.
  static constexpr uint32_t kHeadBytes = 4096;
  unsigned char head_[kHeadBytes];
  uint32_t head_size_ = 0;
};
