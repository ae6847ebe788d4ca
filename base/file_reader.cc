#include "base/file_reader.h"

#include <cstring>

#include "little_endian.h"

CFileReader::~CFileReader() { handle_.Close(); }

bool CFileReader::Open(const CString& path) {
  head_size_ = 0;
  file_size_ = 0;
  if (!handle_.OpenRead(path.GetText())) return false;
  file_size_ = handle_.size_at_open();
  uint32_t wanted = file_size_ < kHeadBytes ? static_cast<uint32_t>(file_size_) : kHeadBytes;
  uint32_t done = 0;
  // A head that cannot be read leaves every read to the file itself.
  if (wanted > 0 && platform::ReadFile(handle_.Get(), head_, wanted, &done)) head_size_ = done;
  return true;
}

bool CFileReader::ReadFromFile(uint64_t offset, void* destination, uint32_t n) {
  uint32_t done = 0;
  return platform::SeekFile(handle_.Get(), offset) &&
         platform::ReadFile(handle_.Get(), destination, n, &done) && done == n;
}

bool CFileReader::ReadAt(uint32_t offset, void* destination, uint32_t n) {
  if (!handle_.IsOpen()) return false;
  // No read may start at the end of the file, not even one of 0 bytes.
  if (file_size_ > 0xFFFFFFFFu || offset >= file_size_ ||
      static_cast<uint64_t>(offset) + n > file_size_) {
    return false;
  }
  if (static_cast<uint64_t>(offset) + n <= head_size_) {
    if (n > 0) std::memcpy(destination, head_ + offset, n);
    return true;
  }
  return ReadFromFile(offset, destination, n);
}

bool CFileReader::ReadDword(uint32_t* offset, uint32_t* value) {
  unsigned char bytes[4];
  if (!ReadAt(*offset, bytes, 4)) return false;
  *value = ReadLe32(bytes);
  *offset += 4;
  return true;
}

bool CFileReader::ReadBlock(uint32_t* offset, CMemory& block) {
  // Index 0 goes through the bounded operator: an empty block shows the
  // range message and then reads nothing.
  unsigned char* start = &block[0];
  uint32_t n = static_cast<uint32_t>(block.GetSize());
  if (!ReadAt(*offset, start, n)) return false;
  *offset += n;
  return true;
}

CFileReader::WholeResult CFileReader::ReadWhole(CMemory* image) {
  if (!handle_.IsOpen()) return WholeResult::kFailed;
  if (file_size_ > 0x7FFFFFFFu) return WholeResult::kTooLarge;
  if (file_size_ == 0) {
    image->Free();
    return WholeResult::kEmpty;
  }
  const uint32_t size = static_cast<uint32_t>(file_size_);
  if (!image->TryAlloc(static_cast<int32_t>(size))) return WholeResult::kNoMemory;
  unsigned char* data = image->GetData();
  // The head is in memory already; only the rest comes from the file.
  uint32_t from_head = head_size_ < size ? head_size_ : size;
  std::memcpy(data, head_, from_head);
  if (from_head < size && !ReadFromFile(from_head, data + from_head, size - from_head)) {
    return WholeResult::kFailed;
  }
  return WholeResult::kRead;
}
