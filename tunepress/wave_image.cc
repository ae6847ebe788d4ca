#include "tunepress/wave_image.h"

#include <cstring>

#include "encodable_format.h"
#include "little_endian.h"

namespace tunepress {
namespace {

// A bounded view of the image; every read checks its range first.
class ImageView {
 public:
  ImageView(const unsigned char* image, uint64_t size) : image_(image), size_(size) {}
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool TagAt(uint64_t offset, const char* tag) const {
    return Has(offset, 4) && std::memcmp(image_ + offset, tag, 4) == 0;
  }
  bool Word32At(uint64_t offset, uint32_t* value) const {
    if (!Has(offset, 4)) return false;
    *value = ReadLe32(image_ + offset);
    return true;
  }
  const unsigned char* At(uint64_t offset) const { return image_ + offset; }

 private:
  const unsigned char* image_;
  uint64_t size_;
};

// The encoder's rule for formats (encodable_format.h), into `out`.
bool ReadFormat(const unsigned char* body, uint32_t body_size, WaveImage* out) {
  EncodableFormat format;
  if (!ReadEncodableFormat(body, body_size, &format)) return false;
  out->channels = format.channels;
  out->sample_rate = format.sample_rate;
  out->bits_per_sample = format.bits_per_sample;
  return true;
}

}  // namespace

bool ReadWaveImage(const unsigned char* image, int32_t size, WaveImage* out) {
  if (image == nullptr || size <= 0 || out == nullptr) return false;
  ImageView view(image, static_cast<uint64_t>(size));
  if (!view.TagAt(0, "RIFF") || !view.TagAt(8, "WAVE") || !view.TagAt(12, "fmt ")) return false;
  uint32_t format_size = 0;
  if (!view.Word32At(16, &format_size) || !view.Has(20, format_size)) return false;
  WaveImage result;
  if (!ReadFormat(view.At(20), format_size, &result)) return false;

  uint64_t chunk = 20 + static_cast<uint64_t>(format_size);
  if (view.TagAt(chunk, "fact")) {
    uint32_t fact_size = 0;
    if (!view.Word32At(chunk + 4, &fact_size) || !view.Has(chunk + 8, fact_size)) return false;
    chunk += 8 + static_cast<uint64_t>(fact_size);
  }
  uint32_t data_size = 0;
  if (!view.TagAt(chunk, "data") || !view.Word32At(chunk + 4, &data_size) ||
      !view.Has(chunk + 8, data_size)) {
    return false;
  }
  result.data = view.At(chunk + 8);
  result.data_size = data_size;
  *out = result;
  return true;
}

}  // namespace tunepress
