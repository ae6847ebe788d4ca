#pragma once

#include <cstddef>
#include <cstdint>

namespace tunepress {

// The growing byte buffer the Ogg stream is gathered in. When an append does
// not fit, the capacity grows to its present value plus the append's length
// plus 65536 bytes, so a few large reallocations replace many small ones.
class COutputBuffer {
 public:
  static constexpr size_t kGrowthSlack = 65536;

  COutputBuffer() = default;
  ~COutputBuffer();
  COutputBuffer(const COutputBuffer&) = delete;
  COutputBuffer& operator=(const COutputBuffer&) = delete;

  // False, with the contents unchanged, when memory runs out.
  bool Append(const unsigned char* bytes, size_t length);
  const unsigned char* GetData() const { return data_; }
  size_t GetSize() const { return size_; }
  size_t GetCapacity() const { return capacity_; }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tunepress
