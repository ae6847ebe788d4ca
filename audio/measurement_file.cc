/*
 * Turns a map of remembered measurements into one byte string and back, taking a string whole or
 * not at all. Write builds the records first, because the header ahead of them carries their
 * SHA-256. Parse settles magic, size, versions and checksum before a CCursor walks the records,
 * and ReadRecord still tests value ranges, since a matching checksum says nothing about them.
 * ReadRecord and Write must handle the fields in the same order, as nothing in the bytes marks
 * which field is which.
 */
#include "audio/measurement_file.h"

#include <cmath>
#include <cstring>
#include <new>

#include "little_endian.h"
#include "platform/sha256.h"

namespace measurement_file {
namespace {

// An array without a terminating zero, so sizeof kMagic is exactly the 8 bytes compared and
// written.
constexpr char kMagic[8] = {'S', 'B', 'A', 'U', 'D', 'I', 'O', '1'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kChecksumAt = 20;
// 20 + 32 bytes of SHA-256. The checksum covers the bytes from here on, so the versions and the
// count lie outside it.
constexpr size_t kHeaderSize = 52;
constexpr size_t kLongestPath = 1023;
constexpr int32_t kMostChannels = 64;

// Copies the bit pattern instead of converting the number, so -infinity and fractions come back
// exactly.
uint64_t DoubleBits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double BitsDouble(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void Put32(std::string* out, uint32_t value) {
  unsigned char b[4];
  WriteLe32(b, value);
  out->append(reinterpret_cast<const char*>(b), 4);
}

// The low word goes first, which makes all eight bytes little-endian; U64 joins them the same way.
void Put64(std::string* out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

void PutDouble(std::string* out, double value) { Put64(out, DoubleBits(value)); }

// Reads fields from bytes[at, size), never past size: a read past it fails
// and every later read fails too.
class CCursor {
 public:
  // `at` must not exceed `size`, or size_ - at_ in Take would wrap; Parse refuses sizes below
  // kHeaderSize first.
  CCursor(const unsigned char* bytes, size_t size, size_t at)
      : bytes_(bytes), size_(size), at_(at) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && at_ == size_; }
  const unsigned char* Take(size_t n) {
    // Compares with the bytes left, because at_ + n could overflow.
    if (!ok_ || size_ - at_ < n) {
      ok_ = false;
      return nullptr;
    }
    const unsigned char* p = bytes_ + at_;
    at_ += n;
    return p;
  }
  // 0 means a failed read as well as a stored 0, so ok() decides whether the value counts.
  uint32_t U8() {
    const unsigned char* p = Take(1);
    return p ? *p : 0;
  }
  uint32_t U16() {
    const unsigned char* p = Take(2);
    return p ? ReadLe16(p) : 0;
  }
  uint32_t U32() {
    const unsigned char* p = Take(4);
    return p ? ReadLe32(p) : 0;
  }
  uint64_t U64() {
    const unsigned char* p = Take(8);
    return p ? (static_cast<uint64_t>(ReadLe32(p + 4)) << 32 | ReadLe32(p)) : 0;
  }
  double Double() { return BitsDouble(U64()); }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t at_;
  bool ok_ = true;
};

// A level that a measurement can hold: finite, or -infinity for no sound.
bool IsLevel(double value) { return !std::isnan(value) && value != HUGE_VAL; }
// A duration: finite and not negative.
bool IsDuration(double value) { return std::isfinite(value) && value >= 0; }

// Reads past the end give 0, so one ok() test after the last fixed field covers them all. On
// false, *path and *record may be partly filled.
bool ReadRecord(CCursor& in, std::string* path, RememberedMeasurement* record) {
  const uint32_t length = in.U16();
  // A failed U16 gives 0 and is refused here too.
  if (length == 0 || length > kLongestPath) return false;
  const unsigned char* name = in.Take(length);
  if (name == nullptr) return false;
  path->assign(reinterpret_cast<const char*>(name), length);
  record->size = in.U64();
  record->write_time = in.U64();
  AudioMeasurement& m = record->measurement;
  m.silence_dbfs = in.Double();
  m.channels = static_cast<int32_t>(in.U32());
  m.sample_rate = static_cast<int32_t>(in.U32());
  m.bits_per_sample = static_cast<int32_t>(in.U32());
  m.frames = in.U64();
  m.seconds = in.Double();
  m.lufs = in.Double();
  m.max_momentary_lufs = in.Double();
  m.true_peak_dbtp = in.Double();
  m.sample_peak_dbfs = in.Double();
  m.head_silence_ms = in.Double();
  m.tail_silence_ms = in.Double();
  const uint32_t silent = in.U8();
  if (!in.ok()) return false;
  // The ranges the meter starts with (loudness_meter.h).
  if (m.channels < 1 || m.channels > kMostChannels || m.sample_rate < 8 || m.sample_rate > 384000) {
    return false;
  }
  if (m.bits_per_sample != 8 && m.bits_per_sample != 16 && m.bits_per_sample != 24 &&
      m.bits_per_sample != 32) {
    return false;
  }
  // Stricter than IsLevel: -infinity is refused as a silence level.
  if (silent > 1 || !std::isfinite(m.silence_dbfs) || m.silence_dbfs >= 0) return false;
  if (!IsDuration(m.seconds) || !IsDuration(m.head_silence_ms) || !IsDuration(m.tail_silence_ms)) {
    return false;
  }
  if (!IsLevel(m.lufs) || !IsLevel(m.max_momentary_lufs) || !IsLevel(m.true_peak_dbtp) ||
      !IsLevel(m.sample_peak_dbfs)) {
    return false;
  }
  m.silent = silent == 1;
  m.clip_run.clear();
  m.dc_offset_dbfs.clear();
  // The count is within 1 to 64 by now, which bounds the loop; each pass takes 12 bytes.
  for (int32_t c = 0; c < m.channels; ++c) {
    const uint32_t run = in.U32();
    const double dc = in.Double();
    if (!in.ok() || !IsLevel(dc)) return false;
    m.clip_run.push_back(run);
    m.dc_offset_dbfs.push_back(dc);
  }
  return true;
}

}  // namespace

ReadResult Parse(const unsigned char* bytes, size_t size, uint32_t version,
                 RememberedMeasurements* records) {
  records->clear();
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    return ReadResult::kForeign;
  }
  if (size < kHeaderSize) return ReadResult::kDamaged;
  // Comes before the checksum, so another version is reported as such whatever the body holds.
  if (ReadLe32(bytes + 8) != kFormatVersion || ReadLe32(bytes + 12) != version) {
    return ReadResult::kOtherVersion;
  }
  uint8_t digest[platform::kSha256Size];
  if (!platform::Sha256Of(bytes + kHeaderSize, size - kHeaderSize, digest) ||
      std::memcmp(digest, bytes + kChecksumAt, sizeof digest) != 0) {
    return ReadResult::kDamaged;
  }
  // A count too high runs out of bytes in ReadRecord, one too low leaves bytes that AtEnd notices.
  // Nothing is reserved from it, so a huge count costs no memory.
  const uint32_t count = ReadLe32(bytes + 16);
  CCursor in(bytes, size, kHeaderSize);
  RememberedMeasurements read;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      std::string path;
      RememberedMeasurement record;
      if (!ReadRecord(in, &path, &record)) return ReadResult::kDamaged;
      // Written in order, each path once.
      if (!read.empty() && !(read.rbegin()->first < path)) return ReadResult::kDamaged;
      read.emplace_hint(read.end(), std::move(path), std::move(record));
    }
  } catch (const std::bad_alloc&) {
    return ReadResult::kDamaged;
  }
  if (!in.AtEnd()) return ReadResult::kDamaged;
  // The caller's map is filled only here, so every earlier return leaves it empty.
  records->swap(read);
  return ReadResult::kRead;
}

bool Write(const RememberedMeasurements& records, uint32_t version, std::string* bytes) {
  bytes->clear();
  std::string body;
  try {
    // The map yields its paths in ascending byte order, which Parse insists on.
    for (const auto& entry : records) {
      const AudioMeasurement& m = entry.second.measurement;
      // The reader takes per-channel values by m.channels alone, so a vector of another length
      // would shift everything behind it.
      if (entry.first.empty() || entry.first.size() > kLongestPath || m.channels < 1 ||
          m.channels > kMostChannels || m.clip_run.size() != static_cast<size_t>(m.channels) ||
          m.dc_offset_dbfs.size() != static_cast<size_t>(m.channels)) {
        return false;
      }
      unsigned char length[2];
      WriteLe16(length, static_cast<uint16_t>(entry.first.size()));
      body.append(reinterpret_cast<const char*>(length), 2);
      body += entry.first;
      Put64(&body, entry.second.size);
      Put64(&body, entry.second.write_time);
      PutDouble(&body, m.silence_dbfs);
      Put32(&body, static_cast<uint32_t>(m.channels));
      Put32(&body, static_cast<uint32_t>(m.sample_rate));
      Put32(&body, static_cast<uint32_t>(m.bits_per_sample));
      Put64(&body, m.frames);
      // The order of this list is the file's layout and must match ReadRecord.
      for (double value : {m.seconds, m.lufs, m.max_momentary_lufs, m.true_peak_dbtp,
                           m.sample_peak_dbfs, m.head_silence_ms, m.tail_silence_ms}) {
        PutDouble(&body, value);
      }
      body += static_cast<char>(m.silent ? 1 : 0);
      for (size_t c = 0; c < m.clip_run.size(); ++c) {
        Put32(&body, m.clip_run[c]);
        PutDouble(&body, m.dc_offset_dbfs[c]);
      }
    }
    uint8_t digest[platform::kSha256Size];
    // *bytes is still empty here, so this failure leaves no partial file.
    if (!platform::Sha256Of(body.data(), body.size(), digest)) return false;
    bytes->append(kMagic, sizeof kMagic);
    Put32(bytes, kFormatVersion);
    Put32(bytes, version);
    Put32(bytes, static_cast<uint32_t>(records.size()));
    bytes->append(reinterpret_cast<const char*>(digest), sizeof digest);
    *bytes += body;
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return false;
  }
  return true;
}

}  // namespace measurement_file
