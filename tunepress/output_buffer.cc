/*
 * Gathers appended bytes in one realloc'd block that the destructor frees.
 */
#include "tunepress/output_buffer.h"

#include <cstdlib>
#include <cstring>

namespace tunepress {

COutputBuffer::~COutputBuffer() { std::free(data_); }

bool COutputBuffer::Append(const unsigned char* bytes, size_t length) {
  if (length == 0) return true;
  if (length > capacity_ - size_) {
    if (length > SIZE_MAX - capacity_ - kGrowthSlack) return false;
    size_t capacity = capacity_ + length + kGrowthSlack;
    void* grown = std::realloc(data_, capacity);
    // A failed realloc leaves the old block valid, so data_ is overwritten only after success and
    // the earlier contents survive.
    if (grown == nullptr) return false;
    data_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, bytes, length);
  size_ += length;
  return true;
}

}  // namespace tunepress
