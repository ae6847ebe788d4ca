/*
 * Turns a Contents into one packed little-endian block of bytes and back. Write grows a single
 * vector through the Append helpers and puts a check value over all of it last. Parse tests that
 * value first, then walks the rest with a Reader, whose cursor refuses a step past the end. The
 * two sides spell out the same field order separately, so a change to an Append helper needs the
 * same change in the matching Reader method.
 */
#include "timetable/source_facts.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "little_endian.h"

namespace source_facts {
namespace {

// The last byte is the number 2, not the digit. All eight are compared together, so another layout
// number is refused just as another name is.
constexpr unsigned char kMagic[8] = {'S', 'B', 'F', 'A', 'C', 'T', 'S', 2};
constexpr size_t kFileFactsBytes = 6 * 8;
// Three words, the flag byte, three words: 25 bytes packed, which sizeof(WaveFacts) need not
// equal.
constexpr size_t kWaveFactsBytes = 3 * 4 + 1 + 3 * 4;
constexpr unsigned char kEncodableFlag = 1;
constexpr unsigned char kLoopFlag = 2;
constexpr size_t kLongestText = 0xFFFF;
constexpr size_t kLongestTable = size_t{1} << 30;
constexpr size_t kCheckBytes = 8;

// The check value of `size` bytes.
uint64_t CheckValueOf(const unsigned char* bytes, size_t size) {
  // The standard leaves the hash to the library, so a build whose library hashes differently
  // refuses the file.
  return static_cast<uint64_t>(
      std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), size)));
}

uint64_t ReadLe64(const unsigned char* p) {
  return static_cast<uint64_t>(ReadLe32(p)) | static_cast<uint64_t>(ReadLe32(p + 4)) << 32;
}

void AppendLe16(std::vector<unsigned char>* out, uint16_t value) {
  unsigned char bytes[2];
  WriteLe16(bytes, value);
  out->insert(out->end(), bytes, bytes + 2);
}

void AppendLe32(std::vector<unsigned char>* out, uint32_t value) {
  unsigned char bytes[4];
  WriteLe32(bytes, value);
  out->insert(out->end(), bytes, bytes + 4);
}

void AppendLe64(std::vector<unsigned char>* out, uint64_t value) {
  AppendLe32(out, static_cast<uint32_t>(value));
  AppendLe32(out, static_cast<uint32_t>(value >> 32));
}

// A cursor over the bytes that never steps outside them.
class Reader {
 public:
  Reader(const unsigned char* bytes, size_t size) : at_(bytes), left_(size) {}
  bool Take(size_t n, const unsigned char** p) {
    // Comparing n with what is left, rather than at_ + n with an end, cannot overflow however
    // large a length the bytes claim. A refused call moves nothing.
    if (n > left_) return false;
    *p = at_;
    at_ += n;
    left_ -= n;
    return true;
  }
  bool Text(std::string* text) {
    const unsigned char* p = nullptr;
    if (!Take(2, &p)) return false;
    const size_t length = ReadLe16(p);
    if (!Take(length, &p)) return false;
    text->assign(reinterpret_cast<const char*>(p), length);
    return true;
  }
  bool File(FileFacts* file) {
    const unsigned char* p = nullptr;
    // One Take covers all 48 bytes, so the fixed offsets below need no tests of their own.
    if (!Take(kFileFactsBytes, &p)) return false;
    file->size = ReadLe64(p);
    file->write_time = ReadLe64(p + 8);
    file->modified_ns = static_cast<int64_t>(ReadLe64(p + 16));
    file->changed_ns = static_cast<int64_t>(ReadLe64(p + 24));
    file->file_id = ReadLe64(p + 32);
    file->device = ReadLe64(p + 40);
    return true;
  }
  bool Wave(WaveFacts* wave) {
    const unsigned char* p = nullptr;
    if (!Take(kWaveFactsBytes, &p)) return false;
    wave->channels = static_cast<int32_t>(ReadLe32(p));
    wave->sample_rate = static_cast<int32_t>(ReadLe32(p + 4));
    wave->bits_per_sample = static_cast<int32_t>(ReadLe32(p + 8));
    const unsigned char flags = p[12];
    // The largest byte accepted is 3, both flags set; 4 or more carries an unknown bit.
    if ((flags & ~(kEncodableFlag | kLoopFlag)) != 0) return false;
    wave->encodable = (flags & kEncodableFlag) != 0;
    wave->loop = (flags & kLoopFlag) != 0;
    wave->loop_start = static_cast<int32_t>(ReadLe32(p + 13));
    wave->loop_end = static_cast<int32_t>(ReadLe32(p + 17));
    wave->loop_play_count = static_cast<int32_t>(ReadLe32(p + 21));
    return true;
  }
  size_t left() const { return left_; }

 private:
  const unsigned char* at_;
  size_t left_;
};

void AppendText(std::vector<unsigned char>* out, const std::string& text) {
  // The cast keeps only 16 bits: a text of 65536 bytes would get length 0 and its bytes would be
  // read as the next fields. Write therefore tests names and paths against kLongestText before
  // calling this.
  AppendLe16(out, static_cast<uint16_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

void AppendFile(std::vector<unsigned char>* out, const FileFacts& file) {
  AppendLe64(out, file.size);
  AppendLe64(out, file.write_time);
  // A time before 1970 survives the casts: -5 goes out as 0xFFFFFFFFFFFFFFFB and Reader::File
  // turns it back into -5.
  AppendLe64(out, static_cast<uint64_t>(file.modified_ns));
  AppendLe64(out, static_cast<uint64_t>(file.changed_ns));
  AppendLe64(out, file.file_id);
  AppendLe64(out, file.device);
}

void AppendWave(std::vector<unsigned char>* out, const WaveFacts& wave) {
  AppendLe32(out, static_cast<uint32_t>(wave.channels));
  AppendLe32(out, static_cast<uint32_t>(wave.sample_rate));
  AppendLe32(out, static_cast<uint32_t>(wave.bits_per_sample));
  out->push_back(static_cast<unsigned char>((wave.encodable ? kEncodableFlag : 0) |
                                            (wave.loop ? kLoopFlag : 0)));
  AppendLe32(out, static_cast<uint32_t>(wave.loop_start));
  AppendLe32(out, static_cast<uint32_t>(wave.loop_end));
  AppendLe32(out, static_cast<uint32_t>(wave.loop_play_count));
}

}  // namespace

bool Parse(const unsigned char* bytes, size_t size, Contents* contents) {
  if (size < kCheckBytes) return false;
  size -= kCheckBytes;
  if (ReadLe64(bytes + size) != CheckValueOf(bytes, size)) return false;
  Reader reader(bytes, size);
  const unsigned char* p = nullptr;
  if (!reader.Take(sizeof(kMagic), &p) || std::memcmp(p, kMagic, sizeof(kMagic)) != 0) {
    return false;
  }
  if (!reader.Take(1, &p) || p[0] > 1) return false;
  // With 0 here, contents->table keeps whatever the caller had in it, so has_table must be looked
  // at first.
  contents->has_table = p[0] == 1;
  if (contents->has_table) {
    if (!reader.Text(&contents->table.name) || !reader.File(&contents->table.file) ||
        !reader.Take(4, &p)) {
      return false;
    }
    const size_t length = ReadLe32(p);
    if (!reader.Take(length, &p)) return false;
    contents->table.text.assign(reinterpret_cast<const char*>(p), length);
  }
  if (!reader.Take(4, &p)) return false;
  const uint32_t count = ReadLe32(p);
  // Each record takes at least its length, its facts and its wave facts:
  // a count the bytes cannot hold is refused before anything is reserved.
  if (count > reader.left() / (2 + kFileFactsBytes + kWaveFactsBytes)) return false;
  contents->sources.clear();
  // The least a record takes is 75 bytes, so 150 bytes left allow at most 2 records here.
  contents->sources.resize(count);
  for (SourceRecord& record : contents->sources) {
    if (!reader.Text(&record.path) || !reader.File(&record.file) || !reader.Wave(&record.wave)) {
      return false;
    }
  }
  return reader.left() == 0;
}

std::vector<unsigned char> Write(const Contents& contents) {
  std::vector<unsigned char> out(kMagic, kMagic + sizeof(kMagic));
  // A table that fails either limit is written as no table at all, and the sources still follow.
  const bool table = contents.has_table && contents.table.name.size() <= kLongestText &&
                     contents.table.text.size() < kLongestTable;
  out.push_back(table ? 1 : 0);
  if (table) {
    AppendText(&out, contents.table.name);
    AppendFile(&out, contents.table.file);
    AppendLe32(&out, static_cast<uint32_t>(contents.table.text.size()));
    out.insert(out.end(), contents.table.text.begin(), contents.table.text.end());
  }
  // The count stands before the records, so a first pass finds it. Its length test must match the
  // one in the loop below, or Parse would run short or find bytes left over.
  uint32_t count = 0;
  for (const SourceRecord& record : contents.sources) {
    if (record.path.size() <= kLongestText) ++count;
  }
  AppendLe32(&out, count);
  // 24 bytes stand in for each path's text; longer paths only make the vector grow again.
  out.reserve(out.size() + count * (2 + 24 + kFileFactsBytes + kWaveFactsBytes));
  for (const SourceRecord& record : contents.sources) {
    if (record.path.size() > kLongestText) continue;
    AppendText(&out, record.path);
    AppendFile(&out, record.file);
    AppendWave(&out, record.wave);
  }
  // The hash is taken before AppendLe64 adds to the vector, so it covers everything but itself.
  AppendLe64(&out, CheckValueOf(out.data(), out.size()));
  return out;
}

}  // namespace source_facts
