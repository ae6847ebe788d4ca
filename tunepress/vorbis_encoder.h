#pragma once

#include <atomic>
#include <cstdint>

#include "ogg_encoder_interface.h"

namespace tunepress {

// Tunepress's IOggEncoder: a reference count and nothing else; no state
// survives from one Encode to the next. Encode keeps all its state on its own
// stack, so several objects may encode on several threads at once; the count
// is atomic, so references may be taken and dropped from any thread.
class CVorbisEncoder final : public IOggEncoder {
 public:
  CVorbisEncoder() = default;
  CVorbisEncoder(const CVorbisEncoder&) = delete;
  CVorbisEncoder& operator=(const CVorbisEncoder&) = delete;

  int32_t AddRef() override;
  int32_t Release() override;
  int32_t GetFixedValue() override;
  // Accepts 8-bit unsigned and 16-bit signed PCM of 1 to 255 channels. The
  // result is filled only on success, through its Alloc, GetSize and GetData.
  bool Encode(const unsigned char* image, int32_t size, float quality,
              IMemorySlots* result) override;

 private:
  ~CVorbisEncoder() = default;

  std::atomic<int32_t> references_{1};
};

}  // namespace tunepress
