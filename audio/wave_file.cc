#include "audio/wave_file.h"

#include <new>

#include "base/error_report.h"
#include "base/file_reader.h"
#include "base/memory.h"
#include "encodable_format.h"
#include "little_endian.h"

namespace {

// A chunk tag as the little-endian word that ReadDword gives for it.
constexpr uint32_t Tag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// Callers have checked that the field lies inside `block`.
uint32_t Word32(const CMemory& block, int at) { return ReadLe32(block.GetData() + at); }

uint16_t Word16(const CMemory& block, int at) { return ReadLe16(block.GetData() + at); }

// The smallest bodies that hold every field taken from them.
constexpr uint32_t kFormatFieldsEnd = 16;  // bits per sample at 14..15
constexpr uint32_t kLoopCountAt = 28;      // number of loops at 28..31
constexpr uint32_t kFirstLoopAt = 36;      // first loop record
constexpr uint32_t kFirstLoopEnd = kFirstLoopAt + 24;

// Reads a chunk body of `size` bytes at *offset into `block`. The range is
// tested against the file before anything is allocated, so a size field far
// beyond the file never makes the reader ask for that much memory.
bool ReadBody(CFileReader& reader, uint32_t* offset, uint32_t size, CMemory* block) {
  if (size == 0 || size > 0x7FFFFFFFu) return false;
  uint64_t end = static_cast<uint64_t>(*offset) + size;
  if (end > 0xFFFFFFFFu) return false;
  unsigned char last = 0;
  if (!reader.ReadAt(static_cast<uint32_t>(end - 1), &last, 1)) return false;
  if (!block->Alloc(static_cast<int32_t>(size))) return false;
  return reader.ReadBlock(offset, *block);
}

}  // namespace

std::unique_ptr<CWaveFile> CWaveFile::Read(const CString& path) {
  CFileReader reader;
  const char* failure = nullptr;
  std::unique_ptr<CWaveFile> wave;
  if (!reader.Open(path)) {
    failure = "ファイルが開けません";
  } else {
    wave = ReadFrom(reader, &failure);
  }
  if (!wave) ErrorBox("[%s] %s", path.GetText(), failure);
  return wave;
}

std::unique_ptr<CWaveFile> CWaveFile::ReadFrom(CFileReader& reader, const char** failure) {
  std::unique_ptr<CWaveFile> wave(new (std::nothrow) CWaveFile);
  auto Fail = [failure](const char* message) {
    *failure = message;
    return std::unique_ptr<CWaveFile>();
  };
  if (!wave) return Fail("解析用メモリが足りません");

  uint32_t offset = 0;
  uint32_t word = 0;
  if (!reader.ReadDword(&offset, &word) || word != Tag("RIFF")) {
    return Fail("RIFFフォーマットではありません");
  }
  offset += 4;  // the RIFF size is not used
  if (!reader.ReadDword(&offset, &word) || word != Tag("WAVE")) {
    return Fail("WAVEフォーマットではありません");
  }
  if (!reader.ReadDword(&offset, &word) || word != Tag("fmt ")) {
    return Fail("FMT チャンクが見つかりません");
  }

  CMemory body;
  uint32_t size = 0;
  // A format body too short for the fields taken from it is refused rather
  // than read past its end.
  if (!reader.ReadDword(&offset, &size) || !ReadBody(reader, &offset, size, &body) ||
      size < kFormatFieldsEnd) {
    return Fail("FMT チャンク解析中にエラーが発生しました");
  }
  wave->channels = Word16(body, 2);
  wave->sample_rate = static_cast<int32_t>(Word32(body, 4));
  wave->bits_per_sample = Word16(body, 14);
  EncodableFormat format;
  wave->encodable = ReadEncodableFormat(body.GetData(), size, &format);

  if (!reader.ReadDword(&offset, &word) || !reader.ReadDword(&offset, &size) ||
      word != Tag("data")) {
    return Fail("dataチャンク解析中にエラーが発生しました");
  }
  // The sample data is skipped unread, but it must lie inside the file: a
  // data chunk that claims more bytes than the file holds (a file cut
  // short, a size beyond 4 GiB) would hand a broken sound to the encoder or
  // to the archive.
  // The file's size, taken when it was opened, tells without a read.
  const uint64_t data_end = static_cast<uint64_t>(offset) + size;
  if (data_end > 0xFFFFFFFFu || data_end > reader.GetSize()) {
    return Fail("dataチャンク解析中にエラーが発生しました");
  }
  wave->data_offset = offset;
  wave->data_size = size;
  offset += size;

  // Only the chunk directly behind the data can carry the loop.
  if (!reader.ReadDword(&offset, &word)) return wave;
  if (!reader.ReadDword(&offset, &size)) return wave;
  if (word != Tag("smpl")) return wave;
  if (!ReadBody(reader, &offset, size, &body) || size < kLoopCountAt + 4) {
    return Fail("smplチャンク解析中にエラーが発生しました");
  }
  wave->loop = Word32(body, kLoopCountAt) == 1;
  if (wave->loop) {
    if (size < kFirstLoopEnd) return Fail("smplチャンク解析中にエラーが発生しました");
    wave->loop_start = static_cast<int32_t>(Word32(body, kFirstLoopAt + 8));
    wave->loop_end = static_cast<int32_t>(Word32(body, kFirstLoopAt + 12));
    wave->loop_play_count = static_cast<int32_t>(Word32(body, kFirstLoopAt + 20));
  }
  return wave;
}
