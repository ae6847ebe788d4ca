#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

// Bytes that the readers take at chosen offsets: an open file or a buffer.
// A read never reaches outside the source: it answers false instead.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills `out` with the `n` bytes at `offset`; false when they do not all
  // lie inside the source or the system fails.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
  // The `n` bytes at `offset` in `out` (resized); false as ReadAt.
  bool ReadBytes(uint64_t offset, size_t n, std::vector<unsigned char>* out);
};

// A file held open for reading until the object goes.
class FileByteSource final : public ByteSource {
 public:
  FileByteSource() = default;
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  // Opens the regular file at the CP932 `path`; false when it cannot be
  // opened or its size cannot be had.
  bool Open(const char* path);
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;
  // The file's last-write time (Windows file time); false when unknown.
  bool GetWriteTime(uint64_t* file_time) const;

 private:
  platform::FileHandle file_ = platform::kInvalidFile;
  uint64_t size_ = 0;
};

// Bytes in memory, not owned: they must outlive the object.
class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

 private:
  const unsigned char* data_;
  size_t size_;
};

// Reads the whole file at the CP932 `path` into `bytes`, refusing files of
// `limit` bytes or more. On failure `error` says why, in English.
bool LoadWholeFile(const char* path, uint64_t limit, std::vector<unsigned char>* bytes,
                   std::string* error);
