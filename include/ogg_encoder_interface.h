#pragma once

#include <cstdint>

#include "interface_id.h"
#include "memory_slots.h"

// Tunepress: {E83CA7F1-5F85-4C96-9023-B8B0650A3D23}
constexpr InterfaceId kOggEncoderId = {
    0xE83CA7F1, 0x5F85, 0x4C96, {0x90, 0x23, 0xB8, 0xB0, 0x65, 0x0A, 0x3D, 0x23}};

// Encodes a whole RIFF WAVE image to an Ogg Vorbis stream. Each
// CreateInterface call answers a new object holding one reference.
class IOggEncoder {
 public:
  virtual int32_t AddRef() = 0;         // slot 0: the new count
  virtual int32_t Release() = 0;        // slot 1: destroys the object at 0
  virtual int32_t GetFixedValue() = 0;  // slot 2: always 100
  // Slot 3: encodes `size` bytes at `image` at `quality` (0.0 to 1.0). On
  // success `result` holds exactly the Ogg stream and the answer is true.
  // On failure `result` is untouched unless its own Alloc failed.
  virtual bool Encode(const unsigned char* image, int32_t size, float quality,
                      IMemorySlots* result) = 0;

 protected:
  ~IOggEncoder() = default;
};
