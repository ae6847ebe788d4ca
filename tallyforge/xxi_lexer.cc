/*
 * Turns the loaded bytes into tokens on demand, from one read position. Load and SetText fill the
 * text and restart the reader; after that each read skips blanks and comments, notes the line and
 * moves past what it took. A failed read is explained by the broken mark and the read error, which
 * later reads may overwrite, so callers must look at them before reading on.
 */
#include "tallyforge/xxi_lexer.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace {

// Plain byte ranges keep the result free of the locale, and no byte of 0x80 or above counts as a
// letter.
bool IsLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool IsWordByte(unsigned char b) { return IsLetter(b) || IsDigit(b) || b == '_'; }
bool IsBlank(unsigned char b) { return b <= 0x20 || b == 0x7F; }
// strchr also finds the terminating zero of its list, so a zero byte has to be excluded by hand.
bool IsPunctuation(unsigned char b) { return std::strchr(",-=[]{}", b) != nullptr && b != 0; }

// Largest file the reader takes: sizes are signed 32-bit throughout.
constexpr uint64_t kMaxTextBytes = 0x7FFFFFFF;

}  // namespace

bool CXxiLexer::Load(const char* path) {
  if (path == nullptr) return false;
  platform::FileHandle file = platform::OpenFileForRead(path);
  if (file == platform::kInvalidFile) return false;
  uint64_t size = 0;
  bool ok = platform::GetFileSize(file, &size) && size > 0 && size <= kMaxTextBytes;
  std::vector<unsigned char> text;
  if (ok) {
    // Caught here rather than further out, so that the file is still closed below.
    try {
      text.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  uint32_t done = 0;
  ok = ok && platform::ReadFile(file, text.data(), static_cast<uint32_t>(size), &done) &&
       done == size;
  platform::CloseFile(file);
  if (!ok) return false;
  try {
    // The path is copied before the swap because only the copy can fail; a failed load thus keeps
    // the earlier text, path and position.
    path_ = path;
  } catch (const std::bad_alloc&) {
    return false;
  }
  text_.swap(text);
  Restart();
  return true;
}

bool CXxiLexer::SetText(const void* data, size_t size, const char* path) {
  try {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    text_.assign(bytes, bytes + size);
    path_ = path != nullptr ? path : "";
  } catch (const std::bad_alloc&) {
    // Unlike Load, a failure here drops the earlier text and leaves an empty one.
    text_.clear();
    path_.clear();
    Restart();
    return false;
  }
  Restart();
  return true;
}

void CXxiLexer::Restart() {
  position_ = 0;
  end_ = text_.size();
  broken_ = false;
  line_ = 1;
  noted_line_ = 1;
  read_error_ = ReadError::kNone;
}

void CXxiLexer::CountLine() {
  if (line_ < std::numeric_limits<int32_t>::max()) ++line_;
}

void CXxiLexer::SkipBlanksAndComments() {
  while (position_ < end_) {
    unsigned char b = At(position_);
    if (b == '/' && end_ - position_ >= 2 && At(position_ + 1) == '/') {
      position_ += 2;
      while (position_ < end_) {
        unsigned char c = At(position_);
        if (c == '\n') {
          ++position_;
          CountLine();
          break;
        }
        // A two-byte character is passed whole, so its second byte is never
        // taken for a line feed; one cut off by the end of the text ends there.
        position_ += platform::IsCp932LeadByte(c) ? 2 : 1;
        if (position_ > end_) position_ = end_;
      }
    } else if (IsBlank(b)) {
      if (b == '\n') CountLine();
      ++position_;
    } else {
      return;
    }
  }
}

bool CXxiLexer::NextToken(std::string* token, bool punctuation_allowed) {
  read_error_ = ReadError::kNone;
  SkipBlanksAndComments();
  noted_line_ = line_;
  if (position_ >= end_) {
    // Successful reads do not clear the mark, and an Expect that met a quote leaves it set, so it
    // must be cleared here or the end of the text would pass for a bad byte.
    broken_ = false;
    return false;
  }
  const size_t start = position_;
  const unsigned char b = At(start);
  size_t stop = start + 1;
  if (IsLetter(b) || b == '_') {
    while (stop < end_ && IsWordByte(At(stop))) ++stop;
  } else if (punctuation_allowed && IsPunctuation(b)) {
    // one byte
  } else if (IsDigit(b) || b == '-') {
    while (stop < end_ && IsDigit(At(stop))) ++stop;
  } else {
    broken_ = true;
    token->clear();
    return false;
  }
  if (stop - start > kMaxTokenBytes) {
    broken_ = true;
    read_error_ = ReadError::kTokenTooLong;
    token->clear();
    return false;
  }
  token->assign(reinterpret_cast<const char*>(&text_[start]), stop - start);
  position_ = stop;
  return true;
}

bool CXxiLexer::Expect(const char* text) {
  const size_t position = position_;
  const int32_t line = line_;
  std::string token;
  if (NextToken(&token, true) && token == text) return true;
  // Only the position and the line go back; the read error stays for the caller's message.
  position_ = position;
  line_ = line;
  return false;
}

bool CXxiLexer::ReadNumber(int32_t* number) {
  std::string token;
  if (!NextToken(&token, false)) return false;
  size_t i = 0;
  bool negative = false;
  if (token[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i >= token.size() || !IsDigit(static_cast<unsigned char>(token[i]))) return false;
  // The magnitude is checked digit by digit, so no token length can overflow.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t value = 0;
  for (; i < token.size(); ++i) {
    value = value * 10 + (token[i] - '0');
    // Without a sign, 2147483648 stands at 214748364 before its last digit and then exceeds the
    // limit of 2147483647; after a "-" the limit is one higher and it passes.
    if (value > limit) {
      read_error_ = ReadError::kNumberOutOfRange;
      return false;
    }
  }
  *number = static_cast<int32_t>(negative ? -value : value);
  return true;
}

bool CXxiLexer::ReadString(std::string* key) {
  read_error_ = ReadError::kNone;
  SkipBlanksAndComments();
  noted_line_ = line_;
  if (position_ >= end_ || At(position_) != '"') return false;
  size_t stop = position_ + 1;
  while (stop < end_ && At(stop) != '"') {
    stop += platform::IsCp932LeadByte(At(stop)) ? 2 : 1;
  }
  // A two-byte step from the last byte puts stop at end_ + 1, so equality with end_ would not be
  // enough.
  if (stop >= end_) {
    read_error_ = ReadError::kKeyNotClosed;
    return false;
  }
  const size_t length = stop - position_ - 1;
  if (length > kMaxTokenBytes) {
    read_error_ = ReadError::kKeyTooLong;
    return false;
  }
  key->assign(reinterpret_cast<const char*>(&text_[position_ + 1]), length);
  position_ = stop + 1;
  return true;
}
