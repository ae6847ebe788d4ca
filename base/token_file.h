#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/cstring.h"
#include "base/token.h"

// Turns a whole CP932 text file into a flat list of tokens: runs of digits
// (unsigned, wrapping in 32 bits) and double-quoted strings, separated by
// blanks, full-width spaces, commas and CR LF. Line structure is not kept.
class CTokenFile {
 public:
  // True when the text was read to its end (a missing or empty file reads as
  // no tokens, after a message). False at a byte that no token may begin.
  // Tokens read before a failure stay in the list.
  bool Analisys(const CString& path);
  // Reads `size` bytes at `text` instead of a file; the same rules.
  bool AnalyseText(const unsigned char* text, int32_t size);
  // Null for an index outside 0 to count - 1.
  const CToken* GetToken(int index) const;
  int GetCount() const { return static_cast<int>(tokens_.size()); }
  void Clear();

 private:
  enum class Class {
    kEnd,
    kWideBlank,
    kDoubleByte,
    kBlank,
    kLineEnd,
    kDigit,
    kQuote,
    kComma,
    kOther
  };

  Class Classify() const;
  void SkipBlanks();
  int32_t GetInt();
  CString GetString();
  bool Append(int32_t type, int32_t integer, const CString* text);

  std::vector<std::unique_ptr<CToken>> tokens_;
  const unsigned char* text_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
};
