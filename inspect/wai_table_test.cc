/*
 * Checks the table reader and the text writer against the real table compiler, with no stored
 * images. Accepted texts go from text to image to text to image, and the two images must match
 * byte for byte; the texts themselves may differ, since spacing and the split between defaults and
 * rows are not kept. Refusals come from one small compiled image, damaged at chosen offsets or cut
 * at each shorter length. The last test stands apart and covers SwapNibbles alone.
 */
#include "inspect/wai_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspect/bgi_text.h"
#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"
#include "testing/test_system.h"

namespace {

// The ".wai" image that the table compiler makes of `text`; empty when it
// rejects the text.
std::string Compile(const std::string& text) {
  CXxiCompiler compiler;
  std::vector<unsigned char> image;
  if (!compiler.GetLexer().SetText(text.data(), text.size(), "t.txt") || !compiler.Parse() ||
      !compiler.BuildWaiImage(&image)) {
    // Empty can stand for a rejection because even a table without links or pairs has a 24-byte
    // header.
    return "";
  }
  return std::string(image.begin(), image.end());
}

// The inspector's text for `image`, which must read as a table.
std::string Decompile(const std::string& image) {
  WaiTable table;
  std::string error;
  // A refusal is recorded but does not stop here, as gtest's fatal ASSERT macros need a function
  // returning void.
  EXPECT_TRUE(ReadWaiTable(reinterpret_cast<const unsigned char*>(image.data()), image.size(),
                           &table, &error))
      << error;
  return WaiTableToXxiText(table);
}

// text -> compiler -> .wai -> inspector text -> compiler -> the same bytes.
void ExpectRoundTrip(const std::string& text, const std::string& label) {
  SCOPED_TRACE(label);
  const std::string image = Compile(text);
  // This leaves only the helper, so the caller's remaining cases still run.
  ASSERT_FALSE(image.empty()) << GetLastMessage();
  const std::string again = Decompile(image);
  const std::string image_again = Compile(again);
  // If the compiler rejects the text given back, image_again is empty and fails here too, with the
  // compiler's message shown.
  EXPECT_EQ(image_again, image) << "text given back:\n" << again << GetLastMessage();
}

TEST(WaiTableTest, EveryCompilableTextOfTheCompilersCorpusComesBackAsTheSameBytes) {
  const char* root = std::getenv("SONBINDER_SOURCE_DIR");
  // Must come before the paths are built: making a std::string from a null pointer is undefined.
  ASSERT_NE(root, nullptr);
  const char* names[] = {
      "comment_only.txt",  "count_error.txt", "counts_in_any_order.txt",
      "example.txt",       "keys.txt",        "lower_case_keyword.txt",
      "range_error.txt",   "ranges.txt",      "rows_without_separator.txt",
      "stray_bytes.txt",   "table_b.txt",     "table_w.txt",
      "table_w_empty.txt", "two_links.txt",   "version_at_end.txt",
  };
  // Counted so that a compiler that starts rejecting good texts fails the test instead of quietly
  // skipping them.
  int compiled = 0;
  for (const char* name : names) {
    const std::string text =
        test_support::ReadWholeFile(std::string(root) + "/tallyforge/fuzz_corpus/" + name);
    ASSERT_FALSE(text.empty()) << name;
    if (Compile(text).empty()) continue;  // a text the compiler rejects gives no table
    ExpectRoundTrip(text, name);
    ++compiled;
  }
  // Only the six texts written to raise errors are rejected.
  EXPECT_EQ(compiled, 9);
}

// The cases aim at the writer's shortcuts. With defaults 5,6,7 taken from link 0, link 1 needs no
// row, while link 2, all zeros, needs a full one. For DWORD{1,0,0,0,9} the last differing value is
// at index 3, so the equal zeros before it are written as well. In the 256-value table the row of
// link 3 ends after its fourth value.
TEST(WaiTableTest, EdgeTablesComeBackAsTheSameBytes) {
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty", "// nothing\n"},
      {"version only", "Version = -7"},
      {"negative link count with values", "NumofLink = -3 NumofDWORD = 5 NumofString = 2"},
      {"links without values", "NumofLink = 4"},
      {"strings only", "NumofLink = 3 NumofString = 2"},
      {"extreme values", "NumofLink=3 NumofDWORD=2 DWORD{0,-2147483648,2147483647 2,0,-1}"},
      {"link 0 not default", "NumofLink=3 NumofDWORD=3 DWORD{0,5,6,7 1,5,6,7 2,0,0,0}"},
      {"later values differ only", "NumofLink=2 NumofDWORD=4 DWORD{1,0,0,0,9}"},
      {"keys in byte order",
       "data DWORD{ \"B\"=1 \"A\"=2 \"AB\"=3 \"\"=4 \"\x83\x6F\"=5 \"}=\"=6 \"a\nb\"=7 }"},
      {"key with a quote as second byte", "data DWORD{ \"\x81\x22x\"=1 }"},
      {"B table shape",
       "NumofLink=4 NumofDWORD=256 NumofString=0 DefaultDWORD[0]=-1 DWORD{3,1,100,2000,-1}"},
  };
  for (const auto& c : cases) ExpectRoundTrip(c.text, c.label);
}

TEST(WaiTableTest, ProgramTableGivesItsDefaultsAndOnlyTheLinksOfItsFiles) {
  const std::string image = Compile(
      "Version=  1\r\n\r\ndata DWORD{\r\n\t\"\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\"=  1\r\n}"
      "\r\nNumofLink  = 8\r\nNumofDWORD =   3\r\nNumofString=   0\r\nDefaultDWORD[0] =  -1\r\n"
      "\r\nDWORD{\r\n\t         5,         1,         0,         2\r\n"
      "         7,         1,         0,         2\r\n}");
  // 24 header bytes, 8 links of 3 four-byte values (96), then a 10-byte key, its zero byte and a
  // 4-byte value (15).
  ASSERT_EQ(image.size(), 135u);
  EXPECT_EQ(Decompile(image),
            "Version = 1\n"
            "\n"
            "data DWORD{\n"
            "\t\"\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\" = 1\n"
            "}\n"
            "\n"
            "NumofLink   = 8\n"
            "NumofDWORD  = 3\n"
            "NumofString = 0\n"
            "DefaultDWORD[0] = -1\n"
            "\n"
            "DWORD{\n"
            "\t         5,         1,         0,         2\n"
            "\t         7,         1,         0,         2\n"
            "}\n");
}

TEST(WaiTableTest, FilesTheCompilerCannotHaveWrittenAreRefusedWithTheirOffset) {
  const std::string good = Compile(
      "NumofLink=2 NumofDWORD=1 NumofString=1 DWORD{1,7} "
      "data DWORD{\"a\"=1 \"b\"=2}");
  // Header, two values, one zero byte for each link's empty string, then two pairs of 6 bytes. So
  // the strings lie at 32 and 33, pair 0 at 34 and pair 1 at 40; the offsets below rest on this.
  ASSERT_EQ(good.size(), 24u + 8 + 2 + 6 + 6);
  // Overwrites in place, so the size and all later offsets stay as they were.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  // Byte strings holding zeros need the explicit length, or they would end at the first zero. The
  // huge value count is 0x40000000: two links of that many 4-byte values take 2^33 bytes, which is
  // 0 in 32-bit arithmetic, so a narrow product would slip past the size check.
  const struct {
    const char* label;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"too short", good.substr(0, 23), "byte 0: 23 bytes are too short"},
      {"wrong magic", with(2, "3"), "byte 0: the file begins 58 49 33 00"},
      {"negative pair count", with(20, "\xFF\xFF\xFF\xFF"), "byte 20: the pair count is -1"},
      {"huge link count", with(8, std::string("\xFF\xFF\xFF\x7F", 4)),
       "byte 24: 2147483647 links of 1 values"},
      {"huge value count", with(12, std::string("\x00\x00\x00\x40", 4)), "byte 24: 2 links of"},
      {"string not empty", with(32, "x"), "byte 32: string 0 of link 0 is not empty"},
      {"keys out of order", with(34, "c"), "byte 40: pair 1's key \"b\" does not follow"},
      {"key without zero", good.substr(0, 41), "byte 40: pair 1's key has no zero byte"},
      {"value cut short", good.substr(0, 44), "byte 42: pair 1's value is cut short"},
      {"bytes behind the pairs", good + "zz", "byte 46: 2 bytes follow the last pair"},
      {"key with a quote", with(34, "\""), "byte 34: pair 0's key \"\"\" cannot be written"},
      {"key ending in a first byte", with(34, "\x81"), "pair 0's key"},
  };
  for (const auto& c : cases) {
    WaiTable table;
    std::string error;
    EXPECT_FALSE(ReadWaiTable(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                              c.bytes.size(), &table, &error))
        << c.label;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
  }
  // Every cut of the file short of its end is refused, none read outside it.
  for (size_t n = 0; n < good.size(); ++n) {
    // A copy of exactly n bytes lets a memory checker notice a read past the cut, which `good`
    // itself would hide.
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    WaiTable table;
    std::string error;
    EXPECT_FALSE(ReadWaiTable(cut.data(), cut.size(), &table, &error)) << n;
  }
}

TEST(WaiTableTest, SwappingTheHalvesOfEveryByteTwiceGivesTheBytesBack) {
  const std::string text = "Version=  1\r\n\x83\x6F}";
  const std::string swapped =
      SwapNibbles(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  EXPECT_EQ(swapped.substr(0, 2), "\x65\x56");               // "V" is stored as 0x65, "e" as 0x56
  // Index 12 is the line feed, 0x0A. Without the cast a signed char would compare as -96.
  EXPECT_EQ(static_cast<unsigned char>(swapped[12]), 0xA0);  // a line feed as 0xA0
  EXPECT_EQ(SwapNibbles(reinterpret_cast<const unsigned char*>(swapped.data()), swapped.size()),
            text);
}

}  // namespace
