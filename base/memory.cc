/*
 * Manages one heap buffer of exact size. TryAlloc is where memory is obtained; Alloc adds the
 * message for the user, and Resize and the copy constructor go through Alloc. Every failed
 * allocation leaves the buffer empty.
 */
#include "base/memory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/error_report.h"

CMemory::CMemory() = default;

CMemory::CMemory(const CMemory& other) {
  if (other.size_ > 0 && Alloc(other.size_)) {
    std::memcpy(data_, other.data_, static_cast<size_t>(size_));
  }
}

CMemory& CMemory::operator=(const CMemory& other) {
  // The size never changes here: assigning 10 bytes to a 4-byte buffer copies 4, and an empty
  // buffer on either side makes this do nothing.
  if (this != &other && data_ != nullptr && other.data_ != nullptr) {
    int32_t n = size_ < other.size_ ? size_ : other.size_;
    std::memcpy(data_, other.data_, static_cast<size_t>(n));
  }
  return *this;
}

CMemory::~CMemory() { Free(); }

bool CMemory::QueryTrue() { return true; }

bool CMemory::QueryFalse() { return false; }

namespace {

std::atomic<CMemory::AllocationFault> g_allocation_fault{nullptr};

}  // namespace

void CMemory::SetAllocationFaultForTesting(AllocationFault fault) { g_allocation_fault = fault; }

bool CMemory::TryAlloc(int32_t size) {
  // The old buffer goes first, even when the new size is then refused.
  Free();
  if (size <= 0) return false;
  const AllocationFault fault = g_allocation_fault.load();
  if (fault != nullptr && fault(size)) return false;
  // With nothrow, exhausted memory gives null instead of an exception, so the caller gets false.
  data_ = new (std::nothrow) unsigned char[static_cast<size_t>(size)];
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

bool CMemory::ReportAllocFailure(int32_t size) {
  return ErrorBox(
      "メモリ確保に失敗しました。確保容量[%dbyte]\nアプリケーションをを終了してください。\n",
      size);
}

bool CMemory::Alloc(int32_t size) {
  if (TryAlloc(size)) return true;
  return size <= 0 ? false : ReportAllocFailure(size);
}

bool CMemory::Resize(int32_t size) {
  if (size <= 0) {
    Free();
    return false;
  }
  // Keep the old contents aside, then allocate the new buffer exactly.
  unsigned char* old = data_;
  int32_t old_size = size_;
  // Detach the old buffer before Alloc, which begins with Free and would delete the bytes still to
  // be copied.
  data_ = nullptr;
  size_ = 0;
  if (!Alloc(size)) {
    delete[] old;
    return false;
  }
  if (old != nullptr) {
    // Growing from 4 to 10 copies 4 bytes and leaves 6 uninitialised; shrinking from 10 to 4
    // copies the first 4.
    std::memcpy(data_, old, static_cast<size_t>(old_size < size ? old_size : size));
    delete[] old;
  }
  return true;
}

void CMemory::Free() {
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
}

int32_t CMemory::GetSize() { return size_; }

unsigned char* CMemory::GetData() { return data_; }

unsigned char& CMemory::operator[](int index) {
  if (data_ == nullptr || index < 0 || index >= size_) {
    ErrorBox("CMemory::operator [](%d) 範囲外アクセスです", index);
    // Cleared on each bad access, so a value written through an earlier one is not read back.
    scratch_ = 0;
    return scratch_;
  }
  return data_[index];
}
