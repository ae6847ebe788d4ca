#pragma once

#include <cstdint>

#include "memory_slots.h"

// An exact-size heap byte buffer with bounded indexing. Data is present
// exactly when the size is above 0; fresh bytes are uninitialised.
class CMemory : public IMemorySlots {
 public:
  CMemory();
  CMemory(const CMemory& other);
  // Copies min(this size, other size) bytes into the existing buffer.
  CMemory& operator=(const CMemory& other);
  ~CMemory();

  bool QueryTrue() override;
  bool QueryFalse() override;
  // Shows the memory message when the allocation fails; silent for n <= 0.
  bool Alloc(int32_t size) override;
  // Alloc that shows nothing when memory runs out: for threads other than
  // the program's, which hand the failure back for it to show.
  bool TryAlloc(int32_t size);
  // Shows the message of an Alloc of `size` bytes that failed; false.
  static bool ReportAllocFailure(int32_t size);
  // For tests: while a fault is set, every allocation asks it first and
  // fails, as if memory had run out, when it answers true for the size.
  // Set it only while no other thread allocates.
  using AllocationFault = bool (*)(int32_t size);
  static void SetAllocationFaultForTesting(AllocationFault fault);
  bool Resize(int32_t size) override;
  void Free() override;
  int32_t GetSize() override;
  unsigned char* GetData() override;
  int32_t GetSize() const { return size_; }
  const unsigned char* GetData() const { return data_; }

  // Valid for 0 <= index < size; otherwise ErrorBox and the scratch byte.
  unsigned char& operator[](int index);

 private:
  unsigned char* data_ = nullptr;
  unsigned char scratch_ = 0;
  int32_t size_ = 0;
};
