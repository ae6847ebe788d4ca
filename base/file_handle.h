#pragma once

#include <cstdint>

#include "platform/file_system.h"

// An open file handle together with the file's last-write time (a Windows
// file time: 100 ns units since 1601-01-01 UTC) and, for a file opened for
// reading, its size, both as the open found them. Opening closes any file
// held before. Failures are silent: the caller reports them.
class CFileHandle {
 public:
  CFileHandle() = default;
  ~CFileHandle();
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;

  bool OpenRead(const char* path);
  // Creates the file, or truncates an existing one, for writing.
  bool Create(const char* path);
  void Close();
  bool IsOpen() const { return handle_ != platform::kInvalidFile; }
  // The last-write time as the open found it; 0 when none could be had.
  uint64_t GetWriteTime() const { return write_time_; }
  platform::FileHandle Get() const { return handle_; }
  // The size at the open; 0 for a created file.
  uint64_t size_at_open() const { return size_at_open_; }

 private:
  bool Adopt(platform::FileHandle handle);

  platform::FileHandle handle_ = platform::kInvalidFile;
  uint64_t write_time_ = 0;
  uint64_t size_at_open_ = 0;
};
