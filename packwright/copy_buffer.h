#pragma once

#include <cstddef>
#include <cstdint>

// The buffer one source file is copied through. Its address is page-aligned:
// a buffer that starts just past a page boundary makes the system's copies
// into and out of it markedly slower. It is reused from file to file and
// grows only when a larger file comes, so memory stays at the largest file.
class CCopyBuffer {
 public:
  static constexpr size_t kAlignment = 4096;

  CCopyBuffer() = default;
  ~CCopyBuffer();
  CCopyBuffer(const CCopyBuffer&) = delete;
  CCopyBuffer& operator=(const CCopyBuffer&) = delete;

  // Makes room for `size` bytes (at least 1); the content is unspecified.
  // False when `size` is 0, or when memory runs out (the buffer is then
  // empty).
  bool Reserve(uint64_t size);
  uint8_t* GetData() const { return data_; }

 private:
  void Free();

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};
