/*
 * Feeds byte strings built chunk by chunk to CWaveFile::Read and compares the record, or the null
 * and the notice on stderr, with what is expected. Cases() supplies a table of files, and one test
 * writes them in turn to the same temporary file and reads each back; two smaller tests cover a
 * missing file and a synthesized tone. The table pins down a strict order: format, then data, then
 * an optional sampler chunk directly behind the data.
 */
#include "audio/wave_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "testing/wave_builder.h"

namespace {

using namespace wave_builder;

// The loop numbers are signed while the chunk stores unsigned 32-bit values, so a stored
// 0xFFFFFFFF is expected as -1.
struct Expected {
  int32_t channels, rate, bits;
  bool loop;
  int32_t start, end, play_count;
};

// A non-null message means the read must return null; the facts are then ignored, which is why
// those cases leave them as {}.
struct ReadCase {
  const char* name;
  std::string bytes;
  const char* message;  // null: the read succeeds with `facts`
  Expected facts;
};

std::string Fmt(const Format& f) { return Chunk("fmt ", FormatBody(f)); }
// An explicit count can differ from the number of records: with two loops and a count of 1, the
// chunk announces one loop and the second record is merely extra bytes.
std::string Smpl(const std::vector<Loop>& loops, int64_t count = -1) {
  return Chunk("smpl", SamplerBody(loops, count));
}

// A file whose data size reaches past 4 GiB: the offset, wrapped around,
// would land on a sampler chunk hidden in the long format body.
std::string WrappingDataSize() {
  std::string hidden = Smpl({kLoop});
  std::string fmt_body = FormatBody(kStereo16) + hidden;
  // 12 bytes of RIFF header and 8 of chunk header put the format body at 20; its 16 ordinary bytes
  // come first, so the hidden chunk begins at 36.
  uint32_t hidden_at = 20 + 16;
  uint32_t data_body_at = 20 + static_cast<uint32_t>(fmt_body.size()) + 8;
  // Chosen so that data_body_at + size is 2^32 + 36: in 32 bits the sum becomes 36, the hidden
  // chunk, while in 64 bits it lies far past the end and the read must fail.
  uint32_t size = static_cast<uint32_t>((1ULL << 32) - data_body_at + hidden_at);
  return Riff(Chunk("fmt ", fmt_body) + "data" + Le32(size));
}

std::vector<ReadCase> Cases() {
  const std::string fmt = Fmt(kStereo16);
  const std::string data = Chunk("data", std::string(400, '\x01'));
  // The odd length shows how padding is treated. The next tag is expected directly behind the
  // data, so a pad byte there hides the sampler chunk and the loop stays false; without the pad
  // the loop is found.
  const std::string odd_data = Chunk("data", std::string(1001, '\x80'));
  // The cases roughly follow the parse: RIFF and WAVE tags, format, data, sampler. Damage up to
  // the data or inside a sampler chunk fails the read, whereas a missing sampler chunk, another
  // chunk in its place, or a loop count other than 1 gives a record without a loop.
  return {
      {"three bytes", "RIF", "RIFFフォーマットではありません", {}},
      {"not RIFF", "RIFX" + Le32(4) + "WAVE", "RIFFフォーマットではありません", {}},
      {"only RIFF", "RIFF", "WAVEフォーマットではありません", {}},
      {"not WAVE", "RIFF" + Le32(4) + "AVI ", "WAVEフォーマットではありません", {}},
      {"no fmt", Riff(data), "FMT チャンクが見つかりません", {}},
      {"ends after fmt tag", Riff("fmt "), "FMT チャンク解析中にエラーが発生しました", {}},
      {"fmt size 0",
       Riff(Chunk("fmt ", "") + data),
       "FMT チャンク解析中にエラーが発生しました",
       {}},
      {"fmt body of 14 bytes",
       Riff(Chunk("fmt ", FormatBody(kStereo16).substr(0, 14)) + data),
       "FMT チャンク解析中にエラーが発生しました",
       {}},
      {"fmt size beyond the file",
       Riff("fmt " + Le32(1000) + FormatBody(kStereo16)),
       "FMT チャンク解析中にエラーが発生しました",
       {}},
      {"fmt size 0xFFFFFFFF",
       Riff("fmt " + Le32(0xFFFFFFFFu) + FormatBody(kStereo16)),
       "FMT チャンク解析中にエラーが発生しました",
       {}},
      {"LIST before data",
       Riff(fmt + Chunk("LIST", "INFOabcd") + data),
       "dataチャンク解析中にエラーが発生しました",
       {}},
      {"ends after fmt", Riff(fmt), "dataチャンク解析中にエラーが発生しました", {}},
      {"data size missing", Riff(fmt + "data"), "dataチャンク解析中にエラーが発生しました", {}},
      {"ends after the data", Riff(fmt + data), nullptr, {2, 44100, 16, false, 0, 0, 0}},
      // The data must lie inside the file, though it is not read.
      {"data cut short",
       Riff(fmt + "data" + Le32(100000) + "abc"),
       "dataチャンク解析中にエラーが発生しました",
       {}},
      {"data one byte short",
       Riff(fmt + "data" + Le32(401) + std::string(400, '\x01')),
       "dataチャンク解析中にエラーが発生しました",
       {}},
      {"data size 0xFFFFFF00",
       Riff(fmt + "data" + Le32(0xFFFFFF00u) + std::string(400, '\x01')),
       "dataチャンク解析中にエラーが発生しました",
       {}},
      {"empty data at the end",
       Riff(fmt + Chunk("data", "")),
       nullptr,
       {2, 44100, 16, false, 0, 0, 0}},
      {"one loop", Riff(fmt + data + Smpl({kLoop})), nullptr, {2, 44100, 16, true, 100, 900, 3}},
      {"loop values as stored",
       Riff(fmt + data + Smpl({{0xFFFFFFFFu, 7, 0x80000000u}})),
       nullptr,
       {2, 44100, 16, true, -1, 7, INT32_MIN}},
      {"first of one loop taken",
       Riff(fmt + data + Smpl({{5, 6, 7}, {8, 9, 10}}, 1)),
       nullptr,
       {2, 44100, 16, true, 5, 6, 7}},
      {"zero loops", Riff(fmt + data + Smpl({})), nullptr, {2, 44100, 16, false, 0, 0, 0}},
      {"two loops",
       Riff(fmt + data + Smpl({kLoop, kLoop})),
       nullptr,
       {2, 44100, 16, false, 0, 0, 0}},
      {"smpl after LIST",
       Riff(fmt + data + Chunk("LIST", "INFO") + Smpl({kLoop})),
       nullptr,
       {2, 44100, 16, false, 0, 0, 0}},
      {"tag without size", Riff(fmt + data + "smpl"), nullptr, {2, 44100, 16, false, 0, 0, 0}},
      {"pad byte before smpl",
       Riff(Fmt(kMono8) + odd_data + std::string(1, '\0') + Smpl({kLoop})),
       nullptr,
       {1, 22050, 8, false, 0, 0, 0}},
      {"no pad byte before smpl",
       Riff(Fmt(kMono8) + odd_data + Smpl({kLoop})),
       nullptr,
       {1, 22050, 8, true, 100, 900, 3}},
      {"smpl size 0",
       Riff(fmt + data + Chunk("smpl", "")),
       "smplチャンク解析中にエラーが発生しました",
       {}},
      {"smpl size beyond the file",
       Riff(fmt + data + "smpl" + Le32(200) + SamplerBody({kLoop})),
       "smplチャンク解析中にエラーが発生しました",
       {}},
      {"smpl body without loop count",
       Riff(fmt + data + Chunk("smpl", std::string(28, '\0'))),
       "smplチャンク解析中にエラーが発生しました",
       {}},
      {"one loop, record cut short",
       Riff(fmt + data + Chunk("smpl", SamplerBody({kLoop}).substr(0, 59))),
       "smplチャンク解析中にエラーが発生しました",
       {}},
      {"zero loops in a 32-byte body",
       Riff(fmt + data + Chunk("smpl", SamplerBody({}, 0).substr(0, 32))),
       nullptr,
       {2, 44100, 16, false, 0, 0, 0}},
      {"data size wraps past 4 GiB",
       WrappingDataSize(),
       "dataチャンク解析中にエラーが発生しました",
       {}},
      {"24-bit, 6 channels, not PCM",
       Riff(Fmt({0xFFFE, 6, 48000, 24}) + data),
       nullptr,
       {6, 48000, 24, false, 0, 0, 0}},
      {"long format body",
       Riff(Chunk("fmt ", FormatBody(kMono8) + Le16(0)) + data),
       nullptr,
       {1, 22050, 8, false, 0, 0, 0}},
  };
}

TEST(CWaveFileTest, ReadsTheFixedChunkOrder) {
  test_support::TempFolder dir;
  for (const ReadCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    dir.Write("x.wav", c.bytes);
    CString path((dir.path() + "x.wav").c_str());
    // Ended by GetCapturedStderr before anything can leave this pass: googletest allows only one
    // stderr capture at a time.
    testing::internal::CaptureStderr();
    std::unique_ptr<CWaveFile> wave = CWaveFile::Read(path);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.message != nullptr) {
      EXPECT_EQ(wave, nullptr);
      EXPECT_EQ(err, test_support::Notice("[" + dir.path() + "x.wav] " + c.message));
      continue;
    }
    // Fatal, as the lines below dereference the pointer; a failure here ends the test and leaves
    // the remaining cases unrun.
    ASSERT_NE(wave, nullptr) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(wave->channels, c.facts.channels);
    EXPECT_EQ(wave->sample_rate, c.facts.rate);
    EXPECT_EQ(wave->bits_per_sample, c.facts.bits);
    EXPECT_EQ(wave->loop, c.facts.loop);
    EXPECT_EQ(wave->loop_start, c.facts.start);
    EXPECT_EQ(wave->loop_end, c.facts.end);
    EXPECT_EQ(wave->loop_play_count, c.facts.play_count);
  }
}

TEST(CWaveFileTest, MissingFileCannotBeOpened) {
  test_support::TempFolder dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CWaveFile::Read(CString((dir.path() + "none.wav").c_str())), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            test_support::Notice("[" + dir.path() + "none.wav] ファイルが開けません"));
}

TEST(CWaveFileTest, SynthesizedFilesReadBack) {
  test_support::TempFolder dir;
  Format f{1, 2, 44100, 16};
  Loop loop{10, 4000, 0};
  dir.Write("tone.wav", PcmWave(f, Synthesize(f, 4410, 440, 0.1), &loop));
  std::unique_ptr<CWaveFile> wave = CWaveFile::Read(CString((dir.path() + "tone.wav").c_str()));
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(wave->loop);
  EXPECT_EQ(wave->loop_end, 4000);
  // 4410 frames of 2 channels at 2 bytes each, 4 bytes a frame, make 17640.
  EXPECT_EQ(Synthesize(f, 4410, 440, 0.1).size(), 4410u * 4);
}

}  // namespace
