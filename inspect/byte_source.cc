/*
 * Gives the readers bounded access to bytes at any offset, from an open file or from memory. Each
 * ReadAt checks the range against the size before touching anything, and ReadBytes and
 * LoadWholeFile build on that.
 */
#include "inspect/byte_source.h"

#include <cstring>
#include <new>

#include "inspect/display_text.h"

bool ByteSource::ReadBytes(uint64_t offset, size_t n, std::vector<unsigned char>* out) {
  // Checked before the resize, so that a huge length read from a damaged file is refused without
  // allocating for it.
  if (n > Size()) return false;
  try {
    out->resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return n == 0 || ReadAt(offset, out->data(), n);
}

FileByteSource::~FileByteSource() { platform::CloseFile(file_); }

bool FileByteSource::Open(const char* path) {
  platform::CloseFile(file_);
  file_ = platform::OpenFileForRead(path);
  if (file_ == platform::kInvalidFile) return false;
  if (!platform::GetFileSize(file_, &size_)) {
    platform::CloseFile(file_);
    // Without this reset the destructor would close the same handle a second time.
    file_ = platform::kInvalidFile;
    return false;
  }
  return true;
}

bool FileByteSource::ReadAt(uint64_t offset, void* out, size_t n) {
  // The offset is tested first so that the subtraction cannot wrap, and offset + n, which could
  // overflow, is never formed. With size 100 and offset 60, n may be at most 40.
  if (offset > size_ || n > size_ - offset) return false;
  if (!platform::SeekFile(file_, offset)) return false;
  unsigned char* to = static_cast<unsigned char*>(out);
  while (n > 0) {
    // The platform reads at most 32 bits of bytes at once.
    const uint32_t part = n > 0x40000000 ? 0x40000000 : static_cast<uint32_t>(n);
    uint32_t done = 0;
    // A short read counts as failure; `out` may then be partly filled.
    if (!platform::ReadFile(file_, to, part, &done) || done != part) return false;
    to += part;
    n -= part;
  }
  return true;
}

bool FileByteSource::GetWriteTime(uint64_t* file_time) const {
  return platform::GetFileWriteTime(file_, file_time);
}

bool MemoryByteSource::ReadAt(uint64_t offset, void* out, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  // An empty source may have a null pointer, which memcpy must not be given even for 0 bytes.
  if (n > 0) std::memcpy(out, data_ + offset, n);
  return true;
}

bool LoadWholeFile(const char* path, uint64_t limit, std::vector<unsigned char>* bytes,
                   std::string* error) {
  FileByteSource file;
  if (!file.Open(path)) {
    *error = "cannot be opened: " + DisplayText(platform::LastSystemErrorText());
    return false;
  }
  if (file.Size() >= limit) {
    *error = "is " + std::to_string(file.Size()) + " bytes long, too long to be read";
    return false;
  }
  if (!file.ReadBytes(0, static_cast<size_t>(file.Size()), bytes)) {
    *error = "cannot be read";
    return false;
  }
  return true;
}
