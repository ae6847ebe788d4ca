/*
 * Checks that Write and Parse agree and that Parse refuses bytes that were altered. Both tests
 * start from Sample, whose values are chosen to show a lost sign, a lost flag or a text cut at a
 * zero byte. The first compares what is read back field by field; the second damages, cuts and
 * lengthens the same bytes.
 */
#include "timetable/source_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

source_facts::Contents Sample() {
  source_facts::Contents contents;
  contents.has_table = true;
  contents.table.name = "bgmBA.bgi";
  contents.table.file = {1234, 133444736000000000ULL, -5, 1700000000123456789LL, 42, 7};
  // The explicit 16 keeps the zero byte in the middle and takes in the literal's own closing zero;
  // without it the text would stop after 13 characters.
  contents.table.text = std::string("Version=  1\r\n\0}", 16);
  for (int i = 0; i < 3; ++i) {
    source_facts::SourceRecord record;
    record.path = "bgm\\bgm10" + std::to_string(i) + ".wav";
    record.file = {static_cast<uint64_t>(100 + i), 2, 3, 4, static_cast<uint64_t>(5 + i), 6};
    // The three records get flag bytes 3, 2 and 0, and the loop end of -1 tests a negative 32-bit
    // word.
    record.wave = {2, 44100, 16, i == 0, i != 2, 100 + i, -1, 3};
    contents.sources.push_back(record);
  }
  return contents;
}

bool Same(const source_facts::FileFacts& a, const source_facts::FileFacts& b) {
  return a.size == b.size && a.write_time == b.write_time && a.modified_ns == b.modified_ns &&
         a.changed_ns == b.changed_ns && a.file_id == b.file_id && a.device == b.device;
}

TEST(SourceFactsTest, WhatIsWrittenReadsBackRecordForRecord) {
  const source_facts::Contents written = Sample();
  const std::vector<unsigned char> bytes = source_facts::Write(written);
  source_facts::Contents read;
  ASSERT_TRUE(source_facts::Parse(bytes.data(), bytes.size(), &read));
  EXPECT_TRUE(read.has_table);
  EXPECT_EQ(read.table.name, written.table.name);
  EXPECT_EQ(read.table.text, written.table.text);
  EXPECT_TRUE(Same(read.table.file, written.table.file));
  // An ASSERT, because the loop below indexes both lists by one count.
  ASSERT_EQ(read.sources.size(), written.sources.size());
  for (size_t i = 0; i < read.sources.size(); ++i) {
    const source_facts::SourceRecord& a = read.sources[i];
    const source_facts::SourceRecord& b = written.sources[i];
    EXPECT_EQ(a.path, b.path);
    EXPECT_TRUE(Same(a.file, b.file));
    EXPECT_EQ(a.wave.channels, b.wave.channels);
    EXPECT_EQ(a.wave.sample_rate, b.wave.sample_rate);
    EXPECT_EQ(a.wave.bits_per_sample, b.wave.bits_per_sample);
    EXPECT_EQ(a.wave.encodable, b.wave.encodable);
    EXPECT_EQ(a.wave.loop, b.wave.loop);
    EXPECT_EQ(a.wave.loop_start, b.wave.loop_start);
    EXPECT_EQ(a.wave.loop_end, b.wave.loop_end);
    EXPECT_EQ(a.wave.loop_play_count, b.wave.loop_play_count);
  }
  // Without a table.
  source_facts::Contents plain = Sample();
  plain.has_table = false;
  const std::vector<unsigned char> plain_bytes = source_facts::Write(plain);
  // read still holds the first file's table and three sources, so a count of 3 below also shows
  // that Parse replaces the sources rather than adding to them.
  ASSERT_TRUE(source_facts::Parse(plain_bytes.data(), plain_bytes.size(), &read));
  EXPECT_FALSE(read.has_table);
  EXPECT_EQ(read.sources.size(), 3u);
}

// A file that is not exactly what the writer wrote is refused as a whole.
TEST(SourceFactsTest, DamagedCutOrForeignFilesAreRefused) {
  // Sample makes 367 bytes, so the loop below tries 367 changes and 367 cuts.
  const std::vector<unsigned char> good = source_facts::Write(Sample());
  source_facts::Contents read;
  // Every byte changed in turn, and every length short of the whole.
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<unsigned char> damaged = good;
    damaged[i] ^= 0x01;
    EXPECT_FALSE(source_facts::Parse(damaged.data(), damaged.size(), &read)) << "byte " << i;
    // Below 8 bytes there is no room for a check value; from 8 on, the last eight bytes of the cut
    // are taken for one.
    EXPECT_FALSE(source_facts::Parse(good.data(), i, &read)) << "cut at " << i;
  }
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(source_facts::Parse(longer.data(), longer.size(), &read));
  const std::string foreign = "timetable.dat is not this file, nor is anything else at all";
  EXPECT_FALSE(source_facts::Parse(reinterpret_cast<const unsigned char*>(foreign.data()),
                                   foreign.size(), &read));
}

}  // namespace
