#pragma once

#include <cstdint>
#include <cstring>

// A component interface identifier in the usual 16-byte GUID layout:
// a 32-bit word, two 16-bit words (all little-endian), then 8 bytes.
struct InterfaceId {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(InterfaceId) == 16, "InterfaceId must be 16 bytes");

// True when the 16 bytes at `candidate` equal `id`, compared as four 32-bit
// words. `candidate` must point to 16 readable bytes.
inline bool SameInterfaceId(const void* candidate, const InterfaceId& id) {
  uint32_t a[4];
  uint32_t b[4];
  std::memcpy(a, candidate, sizeof(a));
  std::memcpy(b, &id, sizeof(b));
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}
