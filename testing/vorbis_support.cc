/*
 * Makes input for the encoder and checks what comes out of it. Pcm16 and Pcm8 turn a signal
 * function such as TestSignal into sample bytes, and MakeWave wraps such bytes in a WAVE image.
 * TunepressLibrary loads the component and creates the encoder, and RecordingMemory logs each call
 * made on it. On the output side, ParsePages checks the Ogg framing, DecodeOgg gives samples per
 * channel, and SnrDb measures how close two sample runs are.
 */
#include "testing/vorbis_support.h"

#include <ogg/ogg.h>
#include <stdlib.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "component_export.h"
#include "platform/library.h"

// libvorbisenc 1.3.7 leaks one block (2848 bytes) in vorbis_encode_setup_init
// for every six-channel (5.1) setup; oggenc leaks it just the same. It is
// not ours to free, so the sanitizer build is told to ignore it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:vorbis_encode_setup_init\n";
}

namespace test_support {
namespace {

// Writes the low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<unsigned char>(v));
  b->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Copies exactly four characters without checking, so a tag must have at least four.
void PutTag(Bytes* b, const char* tag) { b->insert(b->end(), tag, tag + 4); }

}  // namespace

// The format chunk is built apart because its size has to be written before its contents; the same
// goes for `body` and the RIFF size.
Bytes MakeWave(const WaveLayout& layout) {
  Bytes fmt;
  // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 frames a second the byte rate
  // below is 176400.
  uint32_t block_align = layout.channels * (layout.bits / 8u);
  // An extensible header carries 0xFFFE here and the real format tag in the sub-format further
  // down.
  Put16(&fmt, layout.extensible ? 0xFFFE : layout.format_tag);
  Put16(&fmt, layout.channels);
  Put32(&fmt, layout.sample_rate);
  Put32(&fmt, layout.sample_rate * block_align);
  Put16(&fmt, block_align);
  Put16(&fmt, layout.bits);
  if (layout.extensible) {
    // The size of what follows in the extension: 2 bytes of valid bits, 4 of channel mask and 16
    // of sub-format. The chunk grows from 16 to 40 bytes.
    Put16(&fmt, 22);
    Put16(&fmt, layout.bits);
    Put32(&fmt, 0);
    const unsigned char pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), pcm, pcm + 16);
    // The sub-format starts at byte 24 (16 + 2 + 2 + 4), and its first byte holds the format tag.
    // Only the low byte is replaced, so the tag must be below 256.
    if (layout.format_tag != 1) fmt[24] = static_cast<unsigned char>(layout.format_tag);
  }
  Bytes body;
  PutTag(&body, "WAVE");
  PutTag(&body, "fmt ");
  Put32(&body, static_cast<uint32_t>(fmt.size()));
  body.insert(body.end(), fmt.begin(), fmt.end());
  if (layout.fact) {
    PutTag(&body, "fact");
    Put32(&body, 4);
    // The number of frames: 1000 data bytes at 4 a frame give 250. The inner test avoids dividing
    // by zero when there are no channels or fewer than 8 bits.
    Put32(&body, static_cast<uint32_t>(layout.data.size() / (block_align ? block_align : 1)));
  }
  // A small chunk ahead of the samples, which a reader has to step over by its length to find
  // "data".
  if (!layout.extra_tag.empty()) {
    PutTag(&body, layout.extra_tag.c_str());
    Put32(&body, 4);
    PutTag(&body, "INFO");
  }
  PutTag(&body, "data");
  Put32(&body, static_cast<uint32_t>(layout.data.size()));
  body.insert(body.end(), layout.data.begin(), layout.data.end());
  Bytes image;
  PutTag(&image, "RIFF");
  // The size counts all that follows it, "WAVE" included: a plain 16-byte format and 4 data bytes
  // give 4 + 24 + 12 = 40, in an image of 48 bytes.
  Put32(&image, static_cast<uint32_t>(body.size()));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// Calls `value` with the frame and the channel, and interleaves the channels. Full scale is 1.0:
// 0.5 becomes 16384, while 1.5 is clipped to 32767 instead of wrapping to a negative sample.
Bytes Pcm16(uint32_t frames, uint32_t channels,
            const std::function<double(uint32_t, uint32_t)>& value) {
  Bytes out;
  out.reserve(size_t{frames} * channels * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      long s = std::lround(value(i, c) * 32767.0);
      if (s > 32767) s = 32767;
      if (s < -32768) s = -32768;
      Put16(&out, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
  }
  return out;
}

// 8-bit WAVE samples are unsigned with silence at 128: 0.0 gives 128, 1.0 gives 255 and -1.0 gives
// 1.
Bytes Pcm8(uint32_t frames, uint32_t channels,
           const std::function<double(uint32_t, uint32_t)>& value) {
  Bytes out;
  out.reserve(size_t{frames} * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      long s = std::lround(value(i, c) * 127.0) + 128;
      if (s > 255) s = 255;
      if (s < 0) s = 0;
      out.push_back(static_cast<unsigned char>(s));
    }
  }
  return out;
}

double TestSignal(uint32_t frame, uint32_t channel) {
  // A different tone on every channel, so that a swapped or missing channel
  // shows; a little deterministic noise keeps the encoder honest.
  uint32_t x = frame * 2654435761u + channel * 40503u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  // The low 16 bits map to a range from -0.02 to just under 0.02. With the sine's 0.5 the signal
  // stays within 0.52, so the PCM makers never clip it.
  double noise = (static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0) * 0.02;
  // Channels 0, 1 and 2 get 220, 475 and 730 Hz. The sine assumes 44100 frames a second; at
  // another rate the tones shift in proportion.
  double freq = 220.0 * (channel + 1) + 35.0 * channel;
  return 0.5 * std::sin(2.0 * M_PI * freq * frame / 44100.0) + noise;
}

// Like the other methods, this logs its name before doing anything, so `calls` shows failed calls
// too, in order.
bool RecordingMemory::QueryTrue() {
  calls.push_back("QueryTrue");
  return true;
}
bool RecordingMemory::QueryFalse() {
  calls.push_back("QueryFalse");
  return false;
}
bool RecordingMemory::Alloc(int32_t size) {
  calls.push_back("Alloc");
  bytes.clear();
  if (fail_alloc || size <= 0) return false;
  // The non-zero fill makes bytes that were never written stand out from real zeros.
  bytes.assign(static_cast<size_t>(size), 0xCD);
  return true;
}
bool RecordingMemory::Resize(int32_t size) {
  calls.push_back("Resize");
  if (size <= 0) {
    bytes.clear();
    return false;
  }
  // Keeps the leading bytes and fills new ones with zero. The storage may move, so a pointer from
  // GetData must be fetched again; `fail_alloc` has no effect here.
  bytes.resize(static_cast<size_t>(size));
  return true;
}
void RecordingMemory::Free() {
  calls.push_back("Free");
  bytes.clear();
}
int32_t RecordingMemory::GetSize() {
  calls.push_back("GetSize");
  return static_cast<int32_t>(bytes.size());
}
unsigned char* RecordingMemory::GetData() {
  calls.push_back("GetData");
  return bytes.empty() ? nullptr : bytes.data();
}

TunepressLibrary::TunepressLibrary() {
  // The leak checker names a block's frames (and so applies the suppression
  // above) only while their library is loaded: libvorbis lies inside
  // Tunepress, so one handle stays open until the test process ends.
  static void* const kept_loaded = platform::OpenComponentLibrary("Tunepress.dll");
  (void)kept_loaded;
  // This handle belongs to the object and is closed by its destructor, unlike `kept_loaded`, which
  // is opened once, by the first object.
  library_ = platform::OpenComponentLibrary("Tunepress.dll");
  if (library_ != nullptr) {
    create_ = reinterpret_cast<void* (*)(const void*)>(
        platform::FindLibraryExport(library_, kCreateInterfaceExport));
  }
}

TunepressLibrary::~TunepressLibrary() { platform::CloseComponentLibrary(library_); }

void* TunepressLibrary::Create(const void* id) const { return create_ ? create_(id) : nullptr; }

// Null when the library or its export was not found, because Create then returns null and the cast
// keeps it.
IOggEncoder* TunepressLibrary::CreateEncoder() const {
  return static_cast<IOggEncoder*>(Create(&kOggEncoderId));
}

namespace {

// A read position in borrowed bytes, which must outlive the decoder; `position` never passes their
// end.
struct MemoryReader {
  const Bytes* bytes;
  size_t position;
};

size_t ReadMemory(void* ptr, size_t size, size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  size_t want = size * count;
  size_t left = reader->bytes->size() - reader->position;
  // Near the end only whole items are given, as fread counts them: with 30 bytes left, 10 items of
  // 4 shrink to 28 bytes and the result is 7.
  if (want > left) want = left - left % (size ? size : 1);
  std::memcpy(ptr, reader->bytes->data() + reader->position, want);
  reader->position += want;
  return size ? want / size : 0;
}

}  // namespace

bool DecodeOgg(const Bytes& ogg, DecodedStream* out) {
  MemoryReader reader{&ogg, 0};
  // Without a seek callback vorbisfile reads the data once from front to back, and without a close
  // callback it leaves the source alone.
  ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) return false;
  vorbis_info* info = ov_info(&file, -1);
  out->channels = info->channels;
  out->rate = info->rate;
  out->samples.assign(static_cast<size_t>(info->channels), {});
  bool ok = true;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // Gives up to 4096 frames per channel in buffers that the decoder owns and reuses, so they are
    // copied before the next call. 0 is the end; a negative result is a gap or damaged data, which
    // ends decoding with false but keeps the samples so far.
    long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    for (int c = 0; c < info->channels; ++c) {
      out->samples[static_cast<size_t>(c)].insert(out->samples[static_cast<size_t>(c)].end(),
                                                  pcm[c], pcm[c] + n);
    }
  }
  ov_clear(&file);
  return ok;
}

// Pages must follow each other without a gap, as nothing searches for the next "OggS". On false,
// `pages` holds the good pages before the fault; empty input gives true and no pages.
bool ParsePages(const Bytes& ogg, std::vector<PageInfo>* pages) {
  pages->clear();
  size_t offset = 0;
  while (offset < ogg.size()) {
    // Header: "OggS", version, flags, granule (8), serial, sequence, CRC,
    // segment count, lacing values.
    if (ogg.size() - offset < 27 || std::memcmp(&ogg[offset], "OggS", 4) != 0) return false;
    const unsigned char* h = &ogg[offset];
    size_t segments = h[26];
    if (ogg.size() - offset < 27 + segments) return false;
    size_t body = 0;
    int packets = 0;
    // A packet ends at the first lacing value below 255. The values 255, 255, 90, 40 make a body
    // of 640 bytes in which two packets end, of 600 and 40 bytes; a final 255 means the packet
    // goes on in the next page.
    for (size_t i = 0; i < segments; ++i) {
      body += h[27 + i];
      if (h[27 + i] < 255) ++packets;
    }
    size_t length = 27 + segments + body;
    if (ogg.size() - offset < length) return false;
    ogg_page page;
    page.header = const_cast<unsigned char*>(h);
    page.header_len = static_cast<long>(27 + segments);
    page.body = const_cast<unsigned char*>(h) + 27 + segments;
    page.body_len = static_cast<long>(body);
    uint32_t stored_crc = 0;
    std::memcpy(&stored_crc, h + 22, 4);
    // The checksum is defined over the page with its own four bytes set to zero, so it is computed
    // on a copy and `ogg` stays unchanged. Both values are read from memory the same way, so the
    // comparison holds for either byte order.
    Bytes copy(h, h + length);
    std::memset(&copy[22], 0, 4);
    ogg_page check{copy.data(), static_cast<long>(27 + segments), copy.data() + 27 + segments,
                   static_cast<long>(body)};
    ogg_page_checksum_set(&check);
    uint32_t computed = 0;
    std::memcpy(&computed, &copy[22], 4);
    if (computed != stored_crc) return false;
    PageInfo info;
    info.offset = offset;
    info.length = length;
    info.bos = ogg_page_bos(&page) != 0;
    info.eos = ogg_page_eos(&page) != 0;
    info.continued = ogg_page_continued(&page) != 0;
    // By Ogg's rules this is -1 on a page where no packet ends.
    info.granule = ogg_page_granulepos(&page);
    info.serial = static_cast<uint32_t>(ogg_page_serialno(&page));
    info.sequence = static_cast<uint32_t>(ogg_page_pageno(&page));
    info.packets_ending = packets;
    pages->push_back(info);
    offset += length;
  }
  return true;
}

// Compares sample by sample over the shorter length, so the two must be aligned: a shift counts as
// noise. A signal energy of 100 against a noise of 1 gives 20 dB; equal samples give a fixed 200
// instead of a division by zero.
double SnrDb(const std::vector<float>& reference, const std::vector<float>& decoded) {
  double signal = 0;
  double noise = 0;
  size_t n = std::min(reference.size(), decoded.size());
  for (size_t i = 0; i < n; ++i) {
    signal += double{reference[i]} * reference[i];
    double d = double{reference[i]} - decoded[i];
    noise += d * d;
  }
  if (noise == 0) return 200.0;
  return 10.0 * std::log10(signal / noise);
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so that it happens even after a short write, and its
  // result catches errors in the final flush.
  return std::fclose(f) == 0 && ok;
}

bool ReadFileBytes(const std::string& path, Bytes* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // Cleared only after the open succeeds, so a missing file leaves the caller's bytes as they
  // were.
  bytes->clear();
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

}  // namespace test_support
