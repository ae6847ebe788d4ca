#include "tallyforge/xxi_lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ReadError = CXxiLexer::ReadError;

class LexerTest : public ::testing::Test {
 protected:
  void Use(const std::string& text) { ASSERT_TRUE(lexer_.SetText(text.data(), text.size(), "t")); }
  std::string Next(bool punctuation = true) {
    std::string token = "<none>";
    lexer_.NextToken(&token, punctuation);
    return token;
  }

  CXxiLexer lexer_;
};

TEST_F(LexerTest, SplitsWordsNumbersAndPunctuationWithoutBlanks) {
  Use("DWORD{[1-2],-1 a_9b_ _x}=7");
  const char* expected[] = {"DWORD", "{", "[",     "1",  "-", "2", "]", ",",
                            "-",     "1", "a_9b_", "_x", "}", "=", "7"};
  for (const char* token : expected) EXPECT_EQ(Next(), token);
  std::string token = "kept";
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_EQ(token, "kept");  // unchanged at the end of the text
  EXPECT_FALSE(lexer_.IsBroken());
}

TEST_F(LexerTest, MinusStartsANumberOnlyWhenPunctuationIsNotAllowed) {
  Use("-12 -12 - 3x");
  EXPECT_EQ(Next(false), "-12");
  EXPECT_EQ(Next(true), "-");
  EXPECT_EQ(Next(true), "12");
  EXPECT_EQ(Next(false), "-");
  EXPECT_EQ(Next(false), "3");  // a number stops at the first non-digit
  EXPECT_EQ(Next(false), "x");
}

TEST_F(LexerTest, BlanksIncludeControlBytesAndDelete) {
  Use(std::string("\x00\x01\t\r\x7F", 5) + "a" + std::string("\x1F \x7F", 3) + "b");
  EXPECT_EQ(Next(), "a");
  EXPECT_EQ(Next(), "b");
}

TEST_F(LexerTest, ByteThatBeginsNoTokenSetsTheBrokenMarkAndStays) {
  Use("a .b");
  EXPECT_EQ(Next(), "a");
  std::string token = "x";
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_TRUE(lexer_.IsBroken());
  EXPECT_EQ(token, "");
  EXPECT_FALSE(lexer_.NextToken(&token, true));  // still at the "."
  EXPECT_TRUE(lexer_.IsBroken());
  // Bytes of 0x80 and above begin no token outside comments and keys.
  Use("\x83\x6F");
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_TRUE(lexer_.IsBroken());
  // Punctuation in number position begins no token either.
  Use("=");
  EXPECT_FALSE(lexer_.NextToken(&token, false));
  EXPECT_TRUE(lexer_.IsBroken());
}

TEST_F(LexerTest, CommentsStepOverDoubleByteCharactersWhole) {
  // 0x81 takes the line feed after it as its second byte, so the comment
  // runs on to the next line feed; only that one is counted.
  Use("// \x81\nnot a token\n=");
  EXPECT_EQ(Next(), "=");
  EXPECT_EQ(lexer_.GetNotedLine(), 2);
  // A half-width katakana byte is a character of its own.
  Use("// \xB1\n=");
  EXPECT_EQ(Next(), "=");
  EXPECT_EQ(lexer_.GetNotedLine(), 2);
  // Shift_JIS text in a comment; a comment on the last line without a line
  // feed ends at the end of the text.
  Use("a // \x83\x8B\x81\x5B\x83\x76");
  EXPECT_EQ(Next(), "a");
  std::string token;
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_FALSE(lexer_.IsBroken());
  // A lead byte cut off by the end of the text ends the comment there.
  Use("a //\x81");
  EXPECT_EQ(Next(), "a");
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_FALSE(lexer_.IsBroken());
  // A single "/" is no comment.
  Use("/");
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_TRUE(lexer_.IsBroken());
}

TEST_F(LexerTest, PutBackLookAheadTakesItsLineFeedsBackButKeepsTheNotedLine) {
  Use("a\n\n// c\n=\nb");
  EXPECT_EQ(Next(), "a");
  EXPECT_EQ(lexer_.GetNotedLine(), 1);
  EXPECT_FALSE(lexer_.Expect("}"));
  EXPECT_EQ(lexer_.GetNotedLine(), 4);  // where the look-ahead stopped
  EXPECT_FALSE(lexer_.Expect(","));
  EXPECT_EQ(lexer_.GetNotedLine(), 4);  // each line feed counted once
  EXPECT_TRUE(lexer_.Expect("="));
  EXPECT_EQ(Next(), "b");
  EXPECT_EQ(lexer_.GetNotedLine(), 5);
  std::string token;
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_EQ(lexer_.GetNotedLine(), 5);
}

TEST_F(LexerTest, ExpectComparesWholeTokensCaseSensitively) {
  Use("DWORDS dword DWORD");
  EXPECT_FALSE(lexer_.Expect("DWORD"));
  EXPECT_EQ(Next(), "DWORDS");
  EXPECT_FALSE(lexer_.Expect("DWORD"));
  EXPECT_EQ(Next(), "dword");
  EXPECT_TRUE(lexer_.Expect("DWORD"));
}

TEST_F(LexerTest, ReadNumberTakesSigned32BitDecimalsAndConsumesEveryToken) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
    ReadError error;
  } cases[] = {
      {"0", true, 0, ReadError::kNone},
      {"007", true, 7, ReadError::kNone},  // leading zeros are no octal
      {"-1", true, -1, ReadError::kNone},
      {"-0", true, 0, ReadError::kNone},
      {"2147483647", true, 2147483647, ReadError::kNone},
      {"-2147483648", true, INT32_MIN, ReadError::kNone},
      {"00000000000000000000002147483647", true, 2147483647, ReadError::kNone},
      {"2147483648", false, 0, ReadError::kNumberOutOfRange},
      {"-2147483649", false, 0, ReadError::kNumberOutOfRange},
      {"99999999999999999999999999999999", false, 0, ReadError::kNumberOutOfRange},
      {"-", false, 0, ReadError::kNone},
      {"abc", false, 0, ReadError::kNone},
      {",", false, 0, ReadError::kNone},
      {"", false, 0, ReadError::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Use(std::string(c.text) + " next");
    int32_t value = 12345;
    EXPECT_EQ(lexer_.ReadNumber(&value), c.ok);
    EXPECT_EQ(lexer_.GetReadError(), c.error);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
    if (c.text[0] != '\0' && c.text[0] != ',') {
      EXPECT_EQ(Next(), "next");  // the token was consumed
    }
  }
}

TEST_F(LexerTest, TokensHoldAtMost1023Bytes) {
  const std::string longest(CXxiLexer::kMaxTokenBytes, 'w');
  Use(longest + " " + longest + "w");
  EXPECT_EQ(Next(), longest);
  std::string token = "x";
  EXPECT_FALSE(lexer_.NextToken(&token, true));
  EXPECT_TRUE(lexer_.IsBroken());
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kTokenTooLong);
  EXPECT_EQ(token, "");

  Use(std::string(1024, '1'));
  int32_t value;
  EXPECT_FALSE(lexer_.ReadNumber(&value));
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kTokenTooLong);
}

TEST_F(LexerTest, ReadStringTakesEveryByteUpToTheClosingQuote) {
  std::string key;
  Use("\"a}=b\" \"\" \"x\ny\" \"\x83\x6F\x81\x5B\" \"\x81\"\" z");
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key, "a}=b");
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key, "");
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key, "x\ny");
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key, "\x83\x6F\x81\x5B");
  // The quote after a lead byte is its second byte, not the closing quote.
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key, "\x81\"");
  EXPECT_EQ(lexer_.GetNotedLine(), 1);  // a line feed inside a key is no line
  EXPECT_FALSE(lexer_.ReadString(&key));
  EXPECT_EQ(Next(), "z");  // nothing was consumed
}

TEST_F(LexerTest, UnclosedOrOverlongKeysAreRefusedWithoutReadingPastTheText) {
  std::string key = "kept";
  Use("\n\"abc\n\n");
  EXPECT_FALSE(lexer_.ReadString(&key));
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kKeyNotClosed);
  EXPECT_EQ(lexer_.GetNotedLine(), 2);  // the line of the opening quote
  Use("\"ab\x81");
  EXPECT_FALSE(lexer_.ReadString(&key));
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kKeyNotClosed);
  Use("\"ab\x81\"");  // the last quote belongs to the character
  EXPECT_FALSE(lexer_.ReadString(&key));
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kKeyNotClosed);

  Use("\"" + std::string(1023, 'k') + "\"");
  ASSERT_TRUE(lexer_.ReadString(&key));
  EXPECT_EQ(key.size(), 1023u);
  Use("\"" + std::string(1024, 'k') + "\"");
  EXPECT_FALSE(lexer_.ReadString(&key));
  EXPECT_EQ(lexer_.GetReadError(), ReadError::kKeyTooLong);
}

}  // namespace
