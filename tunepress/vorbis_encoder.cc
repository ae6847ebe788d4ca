/*
 * Turns a WAVE image into an Ogg Vorbis stream built in a private buffer; the caller's slots are
 * allocated and filled last, so a refusal before Alloc leaves them untouched.
 */
#include "tunepress/vorbis_encoder.h"

#include <cstring>

#include "tunepress/output_buffer.h"
#include "tunepress/serial_number.h"
#include "tunepress/vorbis_stream.h"
#include "tunepress/wave_image.h"

namespace tunepress {

int32_t CVorbisEncoder::AddRef() { return ++references_; }

int32_t CVorbisEncoder::Release() {
  // Kept in a local: once the count has dropped, another thread may delete the object, so
  // references_ must not be read again.
  const int32_t left = --references_;
  if (left > 0) return left;
  delete this;
  return 0;
}

int32_t CVorbisEncoder::GetFixedValue() { return 100; }

bool CVorbisEncoder::Encode(const unsigned char* image, int32_t size, float quality,
                            IMemorySlots* result) {
  // Written so that a quality that is not a number is refused too.
  if (image == nullptr || size <= 0 || !(quality >= 0.0f && quality <= 1.0f) || result == nullptr) {
    return false;
  }
  WaveImage wave;
  if (!ReadWaveImage(image, size, &wave)) return false;
  COutputBuffer stream;
  if (!EncodeVorbisStream(wave, quality, StreamSerialNow(), &stream)) return false;
  // Alloc takes a signed 32-bit length, so a longer stream would not survive the cast below.
  if (stream.GetSize() > static_cast<size_t>(INT32_MAX)) return false;

  const int32_t length = static_cast<int32_t>(stream.GetSize());
  if (!result->Alloc(length)) return false;
  int32_t granted = result->GetSize();
  unsigned char* target = result->GetData();
  if (target == nullptr || granted < length) return false;
  std::memcpy(target, stream.GetData(), stream.GetSize());
  return true;
}

}  // namespace tunepress
