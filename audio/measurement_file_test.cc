/*
 * Checks the measurement file's writer and reader against each other and against bytes altered by
 * hand. Record and Two build the sample data, which one test sends through Write and Parse and
 * compares field by field. Another hands Write records it must refuse. The last starts each case
 * from a good file, alters it, and expects a given result and an empty map from Parse. Alterations
 * aimed at the checks behind the checksum go through Reseal, and their offsets depend on the first
 * sample's 11-byte path.
 */
#include "audio/measurement_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "little_endian.h"
#include "platform/sha256.h"

namespace {

using measurement_file::ReadResult;

constexpr uint32_t kVersion = 0x01010206;
constexpr double kNone = -std::numeric_limits<double>::infinity();

// One channel gives 8 bits and a silent source, more give 16 bits and a sounding one, so Two
// covers both. Size and time need more than 32 bits, so a lost or swapped half of a 64-bit field
// would show.
RememberedMeasurement Record(int32_t channels, double lufs) {
  RememberedMeasurement r;
  r.size = 0x1234567890ull;
  r.write_time = 0x01D9000011112222ull;
  AudioMeasurement& m = r.measurement;
  m.channels = channels;
  m.sample_rate = 44100;
  m.bits_per_sample = channels == 1 ? 8 : 16;
  m.frames = 44100 * 3;
  m.seconds = 3.0;
  m.lufs = lufs;
  // With lufs at -infinity the sum stays -infinity, which is still a level the reader takes.
  m.max_momentary_lufs = lufs + 1.5;
  m.true_peak_dbtp = -0.25;
  m.sample_peak_dbfs = kNone;
  m.silence_dbfs = -60;
  m.head_silence_ms = 12.5;
  m.tail_silence_ms = 0;
  m.silent = channels == 1;
  for (int32_t c = 0; c < channels; ++c) {
    m.clip_run.push_back(static_cast<uint32_t>(c * 3));
    // For six channels this gives -infinity, then -42.5 down to -46.5: no two are alike, so
    // swapped channels would show.
    m.dc_offset_dbfs.push_back(c == 0 ? kNone : -41.5 - c);
  }
  return r;
}

RememberedMeasurements Two() {
  RememberedMeasurements records;
  records["se\\a001.wav"] = Record(1, kNone);
  records["\x95\\\\b.wav"] = Record(6, -23.0625);  // 表 then '\'
  return records;
}

// Exact equality is meant for the doubles too: the file keeps their bits, and -infinity equals
// itself.
void ExpectSame(const AudioMeasurement& a, const AudioMeasurement& b) {
  EXPECT_EQ(a.channels, b.channels);
  EXPECT_EQ(a.sample_rate, b.sample_rate);
  EXPECT_EQ(a.bits_per_sample, b.bits_per_sample);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.seconds, b.seconds);
  EXPECT_EQ(a.lufs, b.lufs);
  EXPECT_EQ(a.max_momentary_lufs, b.max_momentary_lufs);
  EXPECT_EQ(a.true_peak_dbtp, b.true_peak_dbtp);
  EXPECT_EQ(a.sample_peak_dbfs, b.sample_peak_dbfs);
  EXPECT_EQ(a.silence_dbfs, b.silence_dbfs);
  EXPECT_EQ(a.head_silence_ms, b.head_silence_ms);
  EXPECT_EQ(a.tail_silence_ms, b.tail_silence_ms);
  EXPECT_EQ(a.silent, b.silent);
  EXPECT_EQ(a.clip_run, b.clip_run);
  EXPECT_EQ(a.dc_offset_dbfs, b.dc_offset_dbfs);
}

TEST(MeasurementFileTest, WhatIsWrittenIsReadBackExactly) {
  const RememberedMeasurements records = Two();
  std::string bytes;
  ASSERT_TRUE(measurement_file::Write(records, kVersion, &bytes));
  EXPECT_EQ(bytes.substr(0, 8), "SBAUDIO1");
  // The record count lies behind the magic and the two versions: 8 + 4 + 4 = 16.
  EXPECT_EQ(ReadLe32(reinterpret_cast<const unsigned char*>(bytes.data()) + 16), 2u);
  RememberedMeasurements read;
  ASSERT_EQ(measurement_file::Parse(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), kVersion, &read),
            ReadResult::kRead);
  ASSERT_EQ(read.size(), 2u);
  for (const auto& entry : records) {
    SCOPED_TRACE(entry.first);
    // Must come before read[...] below, since operator[] would add a default record for a missing
    // path.
    ASSERT_EQ(read.count(entry.first), 1u);
    EXPECT_EQ(read[entry.first].size, entry.second.size);
    EXPECT_EQ(read[entry.first].write_time, entry.second.write_time);
    ExpectSame(read[entry.first].measurement, entry.second.measurement);
  }
  // Nothing remembered is a file too.
  ASSERT_TRUE(measurement_file::Write({}, kVersion, &bytes));
  // Without records only the header remains. `read` still holds the two records from above, so the
  // next Parse must also empty it.
  EXPECT_EQ(bytes.size(), 52u);
  EXPECT_EQ(measurement_file::Parse(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), kVersion, &read),
            ReadResult::kRead);
  EXPECT_TRUE(read.empty());
}

TEST(MeasurementFileTest, RecordsThatCannotBeWrittenAreRefused) {
  std::string bytes;
  RememberedMeasurements records;
  records[""] = Record(2, -20);
  EXPECT_FALSE(measurement_file::Write(records, kVersion, &bytes));
  records.clear();
  // One byte over the limit of 1023.
  records[std::string(1024, 'a')] = Record(2, -20);
  EXPECT_FALSE(measurement_file::Write(records, kVersion, &bytes));
  records.clear();
  records["a.wav"] = Record(2, -20);
  records["a.wav"].measurement.clip_run.pop_back();  // not one per channel
  EXPECT_FALSE(measurement_file::Write(records, kVersion, &bytes));
}

// The fields of the first record in byte order, "se\a001.wav" (0x73
// before the 表 path's 0x95), after its length and path.
constexpr size_t kFirst = 52 + 2 + 11;

// Overwrites the eight bytes from `at`, low word first as Put64 writes them; they must already
// exist.
void PutDoubleAt(std::string& bytes, size_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  WriteLe32(reinterpret_cast<unsigned char*>(&bytes[at]), static_cast<uint32_t>(bits));
  WriteLe32(reinterpret_cast<unsigned char*>(&bytes[at + 4]), static_cast<uint32_t>(bits >> 32));
}

void PutWordAt(std::string& bytes, size_t at, uint32_t value) {
  WriteLe32(reinterpret_cast<unsigned char*>(&bytes[at]), value);
}

// A forged file: altered, with the checksum made to match again.
void Reseal(std::string& bytes) {
  uint8_t digest[platform::kSha256Size];
  // A failed ASSERT_TRUE leaves only this function, not the test that called it.
  ASSERT_TRUE(platform::Sha256Of(bytes.data() + 52, bytes.size() - 52, digest));
  std::memcpy(&bytes[20], digest, sizeof digest);
}

TEST(MeasurementFileTest, DamagedOrForeignFilesAreNotTakenAtAll) {
  std::string good;
  ASSERT_TRUE(measurement_file::Write(Two(), kVersion, &good));
  struct Case {
    const char* what;
    std::function<void(std::string&)> alter;
    ReadResult result;
  };
  // The cases not marked forged keep the old checksum: they fail before it or at it, or alter the
  // count, which it does not cover.
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }, ReadResult::kForeign},
      {"another magic", [](std::string& b) { b[7] = '2'; }, ReadResult::kForeign},
      {"the magic alone", [](std::string& b) { b.resize(8); }, ReadResult::kDamaged},
      {"header cut", [](std::string& b) { b.resize(51); }, ReadResult::kDamaged},
      {"format version 2", [](std::string& b) { PutWordAt(b, 8, 2); }, ReadResult::kOtherVersion},
      {"another measurement version", [](std::string& b) { PutWordAt(b, 12, kVersion + 1); },
       ReadResult::kOtherVersion},
      {"a body byte changed", [](std::string& b) { b[kFirst + 60] ^= 1; }, ReadResult::kDamaged},
      {"a checksum byte changed", [](std::string& b) { b[30] ^= 1; }, ReadResult::kDamaged},
      {"cut by one byte", [](std::string& b) { b.pop_back(); }, ReadResult::kDamaged},
      {"a byte behind the last record", [](std::string& b) { b.push_back('\0'); },
       ReadResult::kDamaged},
      {"one record more counted", [](std::string& b) { PutWordAt(b, 16, 3); },
       ReadResult::kDamaged},
      {"one record fewer counted", [](std::string& b) { PutWordAt(b, 16, 1); },
       ReadResult::kDamaged},
      {"forged: NaN loudness",
       [](std::string& b) {
         // Loudness lies behind size, time and silence level (24), channels, rate and bits (12),
         // frames (8) and seconds (8): 52. Without Reseal the checksum would refuse the file
         // before the NaN is looked at.
         PutDoubleAt(b, kFirst + 52, std::nan(""));
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: +infinity peak",
       [](std::string& b) {
         // The true peak, two doubles behind the loudness. -infinity would pass here.
         PutDoubleAt(b, kFirst + 68, std::numeric_limits<double>::infinity());
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: negative head silence",
       [](std::string& b) {
         // Head silence follows the four levels: 52 + 4 * 8 = 84.
         PutDoubleAt(b, kFirst + 84, -1);
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: silence level 0",
       [](std::string& b) {
         // The edge of the range: a silence level must lie below 0.
         PutDoubleAt(b, kFirst + 16, 0);
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: rate 7",
       [](std::string& b) {
         // One below the lowest rate taken, 8.
         PutWordAt(b, kFirst + 28, 7);
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: 12 bits",
       [](std::string& b) {
         PutWordAt(b, kFirst + 32, 12);
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: silent 2",
       [](std::string& b) {
         // The flag follows the tail silence at 92 to 99. A 2 is refused rather than read as true.
         b[kFirst + 100] = 2;
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: 0 channels",
       [](std::string& b) {
         // Refused by the range test, before the per-channel values are reached.
         PutWordAt(b, kFirst + 24, 0);
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: records out of order",
       [](std::string& b) {
         // The first path now starts with 0xA0 instead of 's' and sorts behind the second path's
         // 0x95. Each record is valid by itself, so only the order test can refuse this.
         b[52 + 2] = '\xA0';
         Reseal(b);
       },
       ReadResult::kDamaged},
      {"forged: a path of no byte",
       [](std::string& b) {
         // The length 11 is stored as 0B 00, so clearing the low byte makes it 0.
         b[52] = 0;
         Reseal(b);
       },
       ReadResult::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.alter(bytes);
    RememberedMeasurements read;
    // Put in beforehand so that an empty map afterwards shows that Parse cleared it, even on its
    // earliest return.
    read["left over"] = Record(2, -20);
    EXPECT_EQ(measurement_file::Parse(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size(), kVersion, &read),
              c.result);
    EXPECT_TRUE(read.empty());
  }
}

}  // namespace
