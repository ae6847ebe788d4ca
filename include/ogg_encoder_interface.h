#pragma once

#include <cstdint>

#include "interface_id.h"
#include "memory_slots.h"

// Tunepress: {E83CA7F1-5F85-4C96-9023-B8B0650A3D23}
constexpr InterfaceId kOggEncoderId = {
    0xE83CA7F1, 0x5F85, 0x4C96, {0x90, 0x23, 0xB8, 0xB0, 0x65, 0x0A, 0x3D, 0x23}};

// Tunepress's streaming encoder: {3F6A2D91-7C4E-4B15-A8E2-5D9B0C17E644}. A
// second encoder interface of the same CreateInterface beside IOggEncoder,
// whose table stays as it is: a Tunepress that predates it answers null.
constexpr InterfaceId kOggStreamEncoderId = {
    0x3F6A2D91, 0x7C4E, 0x4B15, {0xA8, 0xE2, 0x5D, 0x9B, 0x0C, 0x17, 0xE6, 0x44}};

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

// The caller's WAV file as IOggStreamEncoder::Begin reads its header.
class IWaveBytes {
 public:
  // Slot 0: copies `size` bytes at `offset` of the file into `destination`;
  // false when they cannot be read.
  virtual bool ReadAt(uint32_t offset, void* destination, uint32_t size) = 0;

 protected:
  ~IWaveBytes() = default;
};

// Where IOggStreamEncoder hands the Ogg stream, as it is made.
class IOggSink {
 public:
  // Slot 0: takes the next `size` bytes of the stream; false stops the
  // encoding (IOggStreamEncoder answers false).
  virtual bool Write(const unsigned char* data, uint32_t size) = 0;

 protected:
  ~IOggSink() = default;
};

// Encodes a WAV file fed in pieces, handing the Ogg stream out page by
// page, so that neither the file nor the stream is ever held whole. The
// bytes handed to the sink from Begin to a true Finish are exactly what
// IOggEncoder::Encode answers for the file's whole image (the same serial
// number given). One encoding at a time per object; each CreateInterface
// call answers a new object holding one reference.
class IOggStreamEncoder {
 public:
  virtual int32_t AddRef() = 0;   // slot 0: the new count
  virtual int32_t Release() = 0;  // slot 1: destroys the object at 0
  // Slot 2: starts encoding a WAV file of `file_size` bytes at `quality`
  // (0.0 to 1.0). Its header is read through `header` by the rules of
  // IOggEncoder::Encode (the chunks, the format; every chunk inside
  // `file_size`); the header pages go to `sink`, which must stay until
  // Finish. True with the sample data's place in the file: `*data_size`
  // bytes from `*data_offset`, which the caller then hands to Write in
  // order. False, with nothing started, where Encode refuses the image, a
  // header read fails or the sink refuses. A Begin drops an encoding that
  // was not finished.
  virtual bool Begin(IWaveBytes* header, uint32_t file_size, float quality, IOggSink* sink,
                     uint32_t* data_offset, uint32_t* data_size) = 0;
  // Slot 3: the next `size` bytes of the sample data, in pieces of any
  // size; complete pages go to the sink. False when more than `*data_size`
  // bytes came in all, the sink refused or memory ran out: the encoding is
  // then over.
  virtual bool Write(const unsigned char* data, uint32_t size) = 0;
  // Slot 4: ends the stream after the last of the sample data; the last
  // pages go to the sink. False when fewer bytes came than Begin told, or as
  // Write. The encoding is over either way.
  virtual bool Finish() = 0;

 protected:
  ~IOggStreamEncoder() = default;
};
