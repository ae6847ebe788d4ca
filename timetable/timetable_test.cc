/*
 * Checks the layout of "timetable.dat" byte for byte, and what Parse keeps from files that are
 * short, cut or repeat a name. FileOf and ParseBytes wrap the calls under test, while AppendRecord
 * builds the expected bytes without them, so a mistake made alike in Write and Parse still shows.
 */
#include "timetable/timetable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FileOf(const TimetableNames& names) {
  // The 0xEE filling makes a byte that Write skips differ from the expected one.
  Bytes out(static_cast<size_t>(timetable_file::SizeOf(names)), 0xEE);
  timetable_file::Write(names, out.data());
  return out;
}

TimetableNames ParseBytes(const Bytes& bytes) {
  TimetableNames names;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(timetable_file::Parse(bytes.data(), static_cast<int32_t>(bytes.size()), &names));
  return names;
}

void AppendRecord(Bytes* b, const std::string& name, uint32_t low, uint32_t high, int32_t ratio) {
  b->insert(b->end(), name.begin(), name.end());
  b->push_back(0);
  for (uint32_t v : {low, high, static_cast<uint32_t>(ratio)}) {
    // Low byte first: 0x04030201 becomes 01 02 03 04, and a ratio of -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
}

TEST(TimetableFileTest, EmptyTableIsFourBytes) {
  TimetableNames none;
  EXPECT_EQ(FileOf(none), Bytes(4, 0));
  // The first record would start at offset 4, so none of these sizes reaches one; even an empty
  // file is accepted.
  for (size_t size = 0; size <= 4; ++size) {
    EXPECT_TRUE(ParseBytes(Bytes(size, 0x41)).empty()) << size;
  }
}

TEST(TimetableFileTest, OneRecordOfNineByteNameIs26Bytes) {
  TimetableNames names;
  // Eight different bytes in the time show up swapped halves or a wrong byte order. The size is 4
  // + 9 + 1 + 12 = 26.
  names["se001.wav"] = TimetableEntry{0x0807060504030201u, -2};
  Bytes file = FileOf(names);
  Bytes expected(4, 0);
  AppendRecord(&expected, "se001.wav", 0x04030201u, 0x08070605u, -2);
  ASSERT_EQ(file.size(), 26u);
  EXPECT_EQ(file, expected);
  TimetableNames back = ParseBytes(file);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back["se001.wav"].write_time, 0x0807060504030201u);
  EXPECT_EQ(back["se001.wav"].ratio, -2);
}

TEST(TimetableFileTest, RecordsInUnsignedByteOrderOfNames) {
  TimetableNames names;
  names["b.wav"] = {1, 40};
  // Compared as signed chars, 0x82 would be negative and sort before "B.wav" (0x42).
  names["\x82\xa0.wav"] = {2, 40};  // a double-byte name sorts after ASCII
  names["B.wav"] = {3, 40};
  names["a.wav"] = {4, 40};
  Bytes expected(4, 0);
  AppendRecord(&expected, "B.wav", 3, 0, 40);
  AppendRecord(&expected, "a.wav", 4, 0, 40);
  AppendRecord(&expected, "b.wav", 1, 0, 40);
  AppendRecord(&expected, "\x82\xa0.wav", 2, 0, 40);
  EXPECT_EQ(FileOf(names), expected);
}

TEST(TimetableFileTest, LeadingBytesIgnoredAndLaterRecordWins) {
  Bytes file = {0xDE, 0xAD, 0xBE, 0xEF};
  AppendRecord(&file, "a.wav", 1, 2, 40);
  AppendRecord(&file, "b.wav", 3, 4, 50);
  AppendRecord(&file, "a.wav", 5, 6, 60);
  TimetableNames names = ParseBytes(file);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names["a.wav"].write_time, 6ull << 32 | 5u);
  EXPECT_EQ(names["a.wav"].ratio, 60);
  EXPECT_EQ(names["b.wav"].write_time, 4ull << 32 | 3u);
}

TEST(TimetableFileTest, CutShortLastRecordKeepsEveryCompleteOne) {
  Bytes whole(4, 0);
  AppendRecord(&whole, "a.wav", 1, 2, 40);
  AppendRecord(&whole, "bb.wav", 3, 4, 50);
  // This is 22, and the whole file is 41 bytes. Sizes 23 to 28 cut the second record before its
  // name's zero byte, 29 to 40 within its values; 22 ends cleanly after the first.
  const size_t first_end = 4 + 6 + 12;
  for (size_t size = first_end; size < whole.size(); ++size) {
    // Exactly sized, so that reading past the end is caught by the sanitizer.
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
    cut.shrink_to_fit();
    TimetableNames names = ParseBytes(cut);
    ASSERT_EQ(names.size(), 1u) << size;
    EXPECT_EQ(names["a.wav"].write_time, 2ull << 32 | 1u);
    EXPECT_EQ(names["a.wav"].ratio, 40);
  }
  EXPECT_EQ(ParseBytes(whole).size(), 2u);
}

}  // namespace
