/*
 * Finds the PCM format and the sample data in a RIFF WAVE file by stepping from chunk to chunk.
 * ReadWaveHeader does the walk over an IWaveBytes source, through a HeaderView that checks each
 * range against the file size before reading. ReadWaveImage runs the same walk over memory and
 * turns the resulting offset into a pointer.
 */
#include "tunepress/wave_image.h"

#include <cstring>

#include "encodable_format.h"
#include "little_endian.h"

namespace tunepress {
namespace {

// The most of the format body the encoder's rule reads (encodable_format.h:
// an extensible format's sub-format ends at 40).
constexpr uint32_t kFormatBodyRead = 40;

// A bounded view of the file; every read checks its range first.
class HeaderView {
 public:
  HeaderView(IWaveBytes& bytes, uint64_t size) : bytes_(bytes), size_(size) {}
  bool Has(uint64_t offset, uint64_t length) const {
    // Subtracts instead of adding, so that huge values cannot wrap. With size_ 50 and offset 44, a
    // length of 6 passes and 7 does not.
    return offset <= size_ && length <= size_ - offset;
  }
  bool Read(uint64_t offset, void* destination, uint32_t length) const {
    // ReadAt takes a 32-bit offset, so a larger one is refused before the cast; an empty read
    // succeeds without calling it.
    return Has(offset, length) && offset <= 0xFFFFFFFFu &&
           (length == 0 || bytes_.ReadAt(static_cast<uint32_t>(offset), destination, length));
  }
  bool TagAt(uint64_t offset, const char* tag) const {
    unsigned char bytes[4];
    return Read(offset, bytes, 4) && std::memcmp(bytes, tag, 4) == 0;
  }
  bool Word32At(uint64_t offset, uint32_t* value) const {
    unsigned char bytes[4];
    if (!Read(offset, bytes, 4)) return false;
    *value = ReadLe32(bytes);
    return true;
  }

 private:
  IWaveBytes& bytes_;
  uint64_t size_;
};

// The image in memory as the header reader reads it.
class ImageBytes final : public IWaveBytes {
 public:
  ImageBytes(const unsigned char* image, uint32_t size) : image_(image), size_(size) {}
  bool ReadAt(uint32_t offset, void* destination, uint32_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    std::memcpy(destination, image_ + offset, size);
    return true;
  }

 private:
  const unsigned char* image_;
  uint32_t size_;
};

}  // namespace

bool ReadWaveHeader(IWaveBytes& bytes, uint64_t size, WaveHeader* out) {
  if (size == 0 || out == nullptr) return false;
  HeaderView view(bytes, size);
  // The RIFF size at offset 4 plays no part; `size` is the bound.
  if (!view.TagAt(0, "RIFF") || !view.TagAt(8, "WAVE") || !view.TagAt(12, "fmt ")) return false;
  uint32_t format_size = 0;
  if (!view.Word32At(16, &format_size) || !view.Has(20, format_size)) return false;
  // The rule reads no further than its first 40 bytes: a longer body is
  // judged by them alone, as it would be in memory.
  unsigned char body[kFormatBodyRead];
  const uint32_t body_read = format_size < kFormatBodyRead ? format_size : kFormatBodyRead;
  EncodableFormat format;
  if (!view.Read(20, body, body_read) || !ReadEncodableFormat(body, body_read, &format)) {
    return false;
  }

  // Summed in 64 bits because format_size may be near 4 GiB. A 16-byte body puts the next chunk at
  // 36; a fact chunk with 4 bytes of content moves it on to 48, and the samples then start at 56.
  uint64_t chunk = 20 + static_cast<uint64_t>(format_size);
  if (view.TagAt(chunk, "fact")) {
    uint32_t fact_size = 0;
    if (!view.Word32At(chunk + 4, &fact_size) || !view.Has(chunk + 8, fact_size)) return false;
    chunk += 8 + static_cast<uint64_t>(fact_size);
  }
  uint32_t data_size = 0;
  if (!view.TagAt(chunk, "data") || !view.Word32At(chunk + 4, &data_size) ||
      !view.Has(chunk + 8, data_size) || chunk + 8 > 0xFFFFFFFFu) {
    return false;
  }
  // Filled separately and copied at the end, so a refused file leaves `*out` untouched.
  WaveHeader result;
  result.channels = format.channels;
  result.sample_rate = format.sample_rate;
  result.bits_per_sample = format.bits_per_sample;
  result.data_offset = static_cast<uint32_t>(chunk + 8);
  result.data_size = data_size;
  *out = result;
  return true;
}

bool ReadWaveImage(const unsigned char* image, int32_t size, WaveImage* out) {
  if (image == nullptr || size <= 0 || out == nullptr) return false;
  ImageBytes bytes(image, static_cast<uint32_t>(size));
  WaveHeader header;
  if (!ReadWaveHeader(bytes, static_cast<uint64_t>(size), &header)) return false;
  out->channels = header.channels;
  out->sample_rate = header.sample_rate;
  out->bits_per_sample = header.bits_per_sample;
  // Points into the caller's image without copying, so the image must outlive the use of `out`.
  out->data = image + header.data_offset;
  out->data_size = header.data_size;
  return true;
}

}  // namespace tunepress
