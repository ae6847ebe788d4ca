#pragma once

#include <cstdint>

// The virtual operations of the program's CMemory, in slot order. They cross
// into components: Tunepress fills a buffer the program owns through Alloc,
// GetSize and GetData, and never frees it.
class IMemorySlots {
 public:
  virtual bool QueryTrue() = 0;   // slot 0: always true
  virtual bool QueryFalse() = 0;  // slot 1: always false
  // Slot 2: drops the present buffer, then allocates `size` uninitialised
  // bytes. False, with the buffer empty, for size <= 0 or when memory is out.
  virtual bool Alloc(int32_t size) = 0;
  // Slot 3: keeps the first min(old, size) bytes. False, buffer empty, for
  // size <= 0 or when memory is out.
  virtual bool Resize(int32_t size) = 0;
  virtual void Free() = 0;               // slot 4
  virtual int32_t GetSize() = 0;         // slot 5
  virtual unsigned char* GetData() = 0;  // slot 6: null when empty

 protected:
  ~IMemorySlots() = default;
};
