#pragma once

#include <cstdint>

#include "interface_id.h"

// Tunepress's identity: {5B1D7C42-9E3A-4F08-B6D1-2C7A94E0F315}. A second
// interface of the same CreateInterface, so that IOggEncoder's table stays
// as it is: a Tunepress that predates it answers null for this identifier,
// and its caller then knows only that the encoder cannot be identified.
constexpr InterfaceId kOggEncoderIdentityId = {
    0x5B1D7C42, 0x9E3A, 0x4F08, {0xB6, 0xD1, 0x2C, 0x7A, 0x94, 0xE0, 0xF3, 0x15}};

// Names everything inside the component that decides the bytes of an
// encoding besides the WAV image, the quality and the serial-number rule:
// Tunepress's version and sources, the libvorbis and libogg versions and the
// vendor string written into every stream. Two components that answer the
// same text write the same bytes for the same input. Each CreateInterface
// call answers a new object holding one reference.
class IOggEncoderIdentity {
 public:
  virtual int32_t AddRef() = 0;   // slot 0: the new count
  virtual int32_t Release() = 0;  // slot 1: destroys the object at 0
  // Slot 2: the length of the identity text (ASCII, no zero byte). When
  // `size` is above that length the text and a zero byte are copied into
  // `buffer`; otherwise `buffer` is untouched. `buffer` may be null for a
  // `size` of 0.
  virtual int32_t GetIdentity(char* buffer, int32_t size) = 0;

 protected:
  ~IOggEncoderIdentity() = default;
};
