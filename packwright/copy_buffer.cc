/*
 * Replaces the block when a request exceeds its capacity, losing the old content, so fetch GetData
 * again after each Reserve.
 */
#include "packwright/copy_buffer.h"

#include <limits>
#include <new>

CCopyBuffer::~CCopyBuffer() { Free(); }

void CCopyBuffer::Free() {
  if (data_ != nullptr) ::operator delete(data_, std::align_val_t(kAlignment));
  data_ = nullptr;
  capacity_ = 0;
}

bool CCopyBuffer::Reserve(uint64_t size) {
  if (size == 0) return false;
  if (size <= capacity_) return true;
  Free();
  if (size > std::numeric_limits<size_t>::max() - kAlignment) return false;
  // Rounds up to whole pages, 5000 bytes becoming 8192; the check above keeps the sum from
  // wrapping.
  size_t capacity = (static_cast<size_t>(size) + kAlignment - 1) / kAlignment * kAlignment;
  void* memory = ::operator new(capacity, std::align_val_t(kAlignment), std::nothrow);
  if (memory == nullptr) return false;
  data_ = static_cast<uint8_t*>(memory);
  capacity_ = capacity;
  return true;
}
