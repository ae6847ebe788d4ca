/*
 * Checks the path from table text to .wai file at two levels. WaiWriterTest parses text held in
 * memory and looks at the image bytes, the output path and the file written from the parsed table.
 * CompileTest runs Compile on real files and looks at the results and messages. The order matters
 * in the first: SetText, then Parse, then BuildWaiImage or WriteWai, which both write the table
 * that Parse filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tallyforge/last_message.h"
#include "tallyforge/xxi_compiler.h"
#include "testing/test_support.h"
#include "testing/xxi_example.h"

namespace {

using namespace test_support;

class WaiWriterTest : public ::testing::Test {
 protected:
  // Parses `text` and returns its image. The table stays in compiler_, so a test can call this
  // first and WriteWai next. The checks are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  std::string Image(const std::string& text) {
    EXPECT_TRUE(compiler_.GetLexer().SetText(text.data(), text.size(), "t.txt"));
    EXPECT_TRUE(compiler_.Parse()) << GetLastMessage();
    std::vector<unsigned char> image;
    EXPECT_TRUE(compiler_.BuildWaiImage(&image));
    return std::string(image.begin(), image.end());
  }

  CXxiCompiler compiler_;
  TempFolder folder_;
};

// 24 header bytes, 2 links of 3 four-byte values, then one pair: a 10-byte key, its zero byte and
// a four-byte value. That is 24 + 24 + 15 = 63.
TEST_F(WaiWriterTest, ExampleTableGivesThe63ByteFile) {
  std::string image = Image(ExampleText());
  EXPECT_EQ(image.size(), 63u);
  EXPECT_EQ(image, ExampleWai());
}

// The header alone: the mark with its zero byte, the version, which is -1 when the text sets none,
// and four counts of 0.
TEST_F(WaiWriterTest, CommentOnlyTextGivesThe24ByteFile) {
  EXPECT_EQ(Image("// nothing but a comment\n"),
            Hex("58 49 32 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

// Links 0 to 2 each get 258, which is 0x0102 and so stored as 02 01 00 00. The text gives "b"
// before "a", but the image has "a" first.
TEST_F(WaiWriterTest, StringsAreZeroBytesAfterTheValuesAndPairsFollowInKeyOrder) {
  std::string image = Image(
      "NumofLink=3 NumofDWORD=1 NumofString=2 DWORD{[0-2],258} "
      "data DWORD{\"b\"=-2 \"a\"=3}");
  EXPECT_EQ(image, Hex("58 49 32 00 FF FF FF FF 03 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00"
                       "02 01 00 00 02 01 00 00 02 01 00 00"
                       "00 00 00 00 00 00"
                       "61 00 03 00 00 00 62 00 FE FF FF FF"));
  // Header, 3 links of one value, 3 links of 2 empty strings, and 2 pairs of 6 bytes (one key
  // byte, a zero, four value bytes): 24 + 12 + 6 + 12 = 54.
  EXPECT_EQ(image.size(), 24u + 4 * 3 * 1 + 3 * 2 + 2 * 6);
}

TEST_F(WaiWriterTest, CountsOfZeroOrLessAreWrittenAsGivenWithoutLinkData) {
  // The header keeps the raw -2 (FE FF FF FF), while the size is worked out with 0 links, so the 3
  // values and 1 string per link add nothing.
  EXPECT_EQ(Image("NumofLink=-2 NumofDWORD=3 NumofString=1"),
            Hex("58 49 32 00 FF FF FF FF FE FF FF FF 03 00 00 00 01 00 00 00 00 00 00 00"));
  // Many links without values or strings are only their count.
  EXPECT_EQ(Image("NumofLink=2147483647 NumofDWORD=0"),
            Hex("58 49 32 00 FF FF FF FF FF FF FF 7F 00 00 00 00 00 00 00 00 00 00 00 00"));
  // Records made earlier are not written once NumofLink is 0.
  EXPECT_EQ(Image("NumofLink=2 NumofDWORD=1 DWORD{0,5} NumofLink=0 NumofDWORD=-1"),
            Hex("58 49 32 00 FF FF FF FF 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00"));
}

TEST_F(WaiWriterTest, OutputPathCutsAtTheLastSingleByteDot) {
  struct Case {
    const char* path;
    const char* wai;
  } cases[] = {
      {"table.txt", "table.wai"},
      {"table", "table.wai"},
      {"a.b.c", "a.b.wai"},
      {"C:\\set.old\\table", "C:\\set.wai"},  // the dot of a folder name counts
      {"dir/.hidden", "dir/.wai"},
      {"x.", "x.wai"},
      {"", ".wai"},
      {"\x95\x5C.txt", "\x95\x5C.wai"},
      // A "." that is the second byte of a double-byte character is no dot.
      {"a\x81.b", "a\x81.b.wai"},
      {"a\x81.", "a\x81..wai"},
      {"\xE0.", "\xE0..wai"},
      {"\xA1.", "\xA1.wai"},     // half-width katakana is one byte
      {"ab\x81", "ab\x81.wai"},  // a lead byte cut off at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The last dot and what follows it give way to ".wai"; without a dot, ".wai" is added at the
    // end.
    EXPECT_EQ(CXxiCompiler::MakeWaiPath(c.path), c.wai);
  }
}

TEST_F(WaiWriterTest, WriteWaiReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(folder_.ok());
  const std::string wai = folder_.Path("t.wai");
  // Longer than the 63 new bytes, so any rest of the old content would show in the comparison.
  ASSERT_TRUE(WriteBytes(wai, std::string(500, 'x')));
  // Called for the table it leaves in compiler_; the returned image is not needed.
  Image(ExampleText());
  ASSERT_TRUE(compiler_.WriteWai(wai.c_str()));
  EXPECT_EQ(ReadBytes(wai), ExampleWai());
  EXPECT_FALSE(Exists(wai + ".tmp"));
}

TEST_F(WaiWriterTest, FailedWriteLeavesNoPartialFile) {
  ASSERT_TRUE(folder_.ok());
  // A valid table comes first, so that both failures below can only come from writing the file.
  Image(ExampleText());
  // The folder does not exist: nothing can be created.
  EXPECT_FALSE(compiler_.WriteWai(folder_.Path("missing/t.wai").c_str()));
  // The name is taken by a folder: the image is written but cannot be put
  // in place; the folder stays and the temporary file is removed.
  const std::string taken = folder_.Path("t.wai");
  ASSERT_TRUE(test_support::CreateFolder(taken));
  EXPECT_FALSE(compiler_.WriteWai(taken.c_str()));
  EXPECT_TRUE(test_support::IsExistingFolder(taken));
  EXPECT_FALSE(Exists(taken + ".tmp"));
}

// Runs whole compiles, from a text file on disk to the .wai beside it, with one compiler object
// per test.
class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }

  CXxiCompiler compiler_;
  TempFolder folder_;
};

TEST_F(CompileTest, WritesTheWaiBesideTheTextAndKeepsTheText) {
  const std::string text = folder_.Path("seWA.txt");
  ASSERT_TRUE(WriteBytes(text, ExampleText()));
  ASSERT_TRUE(compiler_.Compile(text.c_str())) << compiler_.GetErrorText();
  EXPECT_EQ(ReadBytes(folder_.Path("seWA.wai")), ExampleWai());
  EXPECT_EQ(ReadBytes(text), ExampleText());
}

TEST_F(CompileTest, FolderAndFileNamesInShiftJis) {
  // 表 (CP932 95 5C) as a folder: its second byte is a backslash.
  ASSERT_TRUE(test_support::CreateFolder(folder_.Path("\xE8\xA1\xA8")));
  ASSERT_TRUE(WriteBytes(folder_.Path("\xE8\xA1\xA8/\xE9\x9F\xB3.txt"), ExampleText()));
  // The same folder and file names in CP932, joined by a backslash. The files were created under
  // their UTF-8 names, so the compile succeeds only if the path is converted, for reading and for
  // writing.
  const std::string cp932 = folder_.Path("\x95\x5C\\\x89\xB9.txt");
  ASSERT_TRUE(compiler_.Compile(cp932.c_str())) << compiler_.GetErrorText();
  EXPECT_EQ(ReadBytes(folder_.Path("\xE8\xA1\xA8/\xE9\x9F\xB3.wai")), ExampleWai());
}

TEST_F(CompileTest, TextsThatCannotBeLoadedGiveTheReadMessage) {
  const std::string empty = folder_.Path("empty.txt");
  ASSERT_TRUE(WriteBytes(empty, ""));
  for (const std::string& path : {empty, folder_.Path("missing.txt"), folder_.Path("")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(compiler_.Compile(path.c_str()));
    EXPECT_EQ(std::string(compiler_.GetErrorText()), path + "\n読み込みに失敗しました");
  }
  // A null path is reported like an unreadable file, with nothing before the line break where the
  // path would stand.
  EXPECT_FALSE(compiler_.Compile(nullptr));
  EXPECT_STREQ(compiler_.GetErrorText(), "\n読み込みに失敗しました");
  EXPECT_FALSE(Exists(folder_.Path("empty.wai")));
}

TEST_F(CompileTest, RejectedTextWritesNothing) {
  const std::string text = folder_.Path("bad.txt");
  ASSERT_TRUE(WriteBytes(text, "Version = 1\nNumofLink = 2\nDWORD {\n  5, 1\n}\n"));
  EXPECT_FALSE(compiler_.Compile(text.c_str()));
  EXPECT_STREQ(compiler_.GetErrorText(), "XXI解析エラー(4)\n[5 - 5]の範囲がNumofLinkを超えました");
  EXPECT_FALSE(Exists(folder_.Path("bad.wai")));
}

TEST_F(CompileTest, WriteFailureNamesTheOutputPath) {
  const std::string text = folder_.Path("t.txt");
  ASSERT_TRUE(WriteBytes(text, ExampleText()));
  // A folder holds the output name, so reading and parsing succeed and only the last step fails.
  // The message then names t.wai, not t.txt.
  ASSERT_TRUE(test_support::CreateFolder(folder_.Path("t.wai")));
  EXPECT_FALSE(compiler_.Compile(text.c_str()));
  EXPECT_EQ(std::string(compiler_.GetErrorText()),
            folder_.Path("t.wai") + "\n書き込みに失敗しました");
}

TEST_F(CompileTest, SecondCompileHoldsNothingOfTheFirst) {
  const std::string first = folder_.Path("a.txt");
  const std::string second = folder_.Path("b.txt");
  ASSERT_TRUE(WriteBytes(first, ExampleText()));
  ASSERT_TRUE(WriteBytes(second, "// empty\n"));
  ASSERT_TRUE(compiler_.Compile(first.c_str()));
  ASSERT_TRUE(compiler_.Compile(second.c_str()));
  EXPECT_EQ(ReadBytes(folder_.Path("a.wai")), ExampleWai());
  // 24 bytes are a bare header: no links, values or pairs of the first text are left in the table.
  EXPECT_EQ(ReadBytes(folder_.Path("b.wai")).size(), 24u);
  // A failure in between changes the message, not the next compile.
  EXPECT_FALSE(compiler_.Compile(folder_.Path("none.txt").c_str()));
  ASSERT_TRUE(compiler_.Compile(first.c_str()));
  EXPECT_EQ(ReadBytes(folder_.Path("a.wai")), ExampleWai());
}

}  // namespace
