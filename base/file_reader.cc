#include "base/file_reader.h"

#include "little_endian.h"

CFileReader::~CFileReader() {
  handle_.Close();
  path_ = "";
}

bool CFileReader::Open(const CString& path) {
  if (!handle_.OpenRead(path.GetText())) return false;
  path_ = path;
  return true;
}

bool CFileReader::ReadAt(uint32_t offset, void* destination, uint32_t n) {
  if (!handle_.OpenRead(path_.GetText())) return false;
  uint64_t size = 0;
  bool ok = platform::GetFileSize(handle_.Get(), &size);
  // No read may start at the end of the file, not even one of 0 bytes.
  ok = ok && size <= 0xFFFFFFFFu && offset < size && static_cast<uint64_t>(offset) + n <= size;
  uint32_t done = 0;
  ok = ok && platform::SeekFile(handle_.Get(), offset) &&
       platform::ReadFile(handle_.Get(), destination, n, &done) && done == n;
  handle_.Close();
  return ok;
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
