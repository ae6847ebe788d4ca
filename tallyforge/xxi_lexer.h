#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The token reader over one loaded XXI text (CP932 bytes, read whole).
// Blanks (0x00-0x20, 0x7F) and "//" comments are skipped before every token;
// each line feed passed that way counts one line. A word is a letter or "_"
// followed by letters, digits and "_"; a number is digits, or "-" and digits
// when punctuation is not allowed; punctuation is one of , - = [ ] { }.
// Inside comments and quoted keys a byte 0x80-0xA0 or 0xE0-0xFF takes the
// byte after it along as one character.
//
// Every read notes the line on which it stopped (its token, the byte that
// begins no token, or the end of the text); errors are reported on that
// line. A look-ahead that is put back takes its line feeds back with it but
// keeps the noted line.
class CXxiLexer {
 public:
  // Tokens and keys hold at most this many bytes.
  static constexpr size_t kMaxTokenBytes = 1023;

  // Why the last read failed, beyond "no token here".
  enum class ReadError {
    kNone,
    kTokenTooLong,      // a word or number of more than kMaxTokenBytes
    kNumberOutOfRange,  // a number outside the signed 32-bit range
    kKeyNotClosed,      // a double quote without its closing quote
    kKeyTooLong,        // a key of more than kMaxTokenBytes
  };

  // Reads the whole file at the CP932 `path`. False, reporting nothing, when
  // the path is missing, the file cannot be opened or read in full, is empty
  // or is 2 GiB or larger, or memory runs out.
  bool Load(const char* path);
  // Takes `size` bytes from memory as the text, as if loaded from `path`
  // (which only names the text in messages). An empty text is allowed.
  bool SetText(const void* data, size_t size, const char* path);

  // Reads one token. False at the end of the text (token unchanged, broken
  // mark cleared) or at a byte that begins no token (token empty, broken mark
  // set, read position left at that byte). A word or number longer than
  // kMaxTokenBytes is no token either: broken, with kTokenTooLong.
  bool NextToken(std::string* token, bool punctuation_allowed);
  // True, and the token consumed, when the next token is `text`; otherwise
  // the reader is put back where it was.
  bool Expect(const char* text);
  // Reads one token without punctuation and converts it as a signed decimal
  // number; the token is consumed whether or not it is a number.
  bool ReadNumber(int32_t* number);
  // Reads a double-quoted key, two-byte characters whole, without escapes.
  // False, with nothing consumed, when the next byte is no double quote or
  // the key is not closed or is too long.
  bool ReadString(std::string* key);

  bool IsBroken() const { return broken_; }
  int32_t GetNotedLine() const { return noted_line_; }
  ReadError GetReadError() const { return read_error_; }
  const std::string& GetPath() const { return path_; }

 private:
  void Restart();
  void SkipBlanksAndComments();
  void CountLine();
  unsigned char At(size_t index) const { return text_[index]; }

  std::vector<unsigned char> text_;
  std::string path_;
  size_t position_ = 0;
  size_t end_ = 0;
  bool broken_ = false;
  int32_t line_ = 1;
  int32_t noted_line_ = 1;
  ReadError read_error_ = ReadError::kNone;
};
