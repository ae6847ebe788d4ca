#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/token.h"

// What the token reader met at one place of the text, besides its message:
// `what` is a short CP932 description ("改行がLFだけです", a byte in hex).
struct TokenFault {
  TextPlace place;
  std::string what;
};

// Turns a whole CP932 text file into a flat list of tokens: runs of digits
// (unsigned, wrapping in 32 bits) and double-quoted strings, separated by
// blanks, full-width spaces, commas and CR LF. Line structure is not kept
// in the list, but every token knows its place (CToken::GetPlace), and
// every failure the reader reports is recorded with its place.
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
  // Every failure reported by the last reading, in the order met, each
  // with the place it names: the offending byte, or the opening quote of a
  // string that did not end or did not fit, or the first digit of a number
  // that did not fit. The fatal one, if any, is the last.
  const std::vector<TokenFault>& GetFaults() const { return faults_; }
  // Where the last reading ended: after the last byte, or at a Ctrl-Z.
  const TextPlace& GetEndPlace() const { return end_place_; }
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
  bool Append(int32_t type, int32_t integer, const CString* text, const TextPlace& place);
  // The place of byte `offset` of the text. Counted on from the last place
  // asked for, so that reading a text costs one pass over it.
  TextPlace PlaceAt(int32_t offset);
  // Records a fault at `place`; `what` is CP932.
  void AddFault(const TextPlace& place, const std::string& what);
  // The description of the byte at the read position, which no token may
  // begin.
  std::string DescribeUnexpectedByte() const;

  std::vector<std::unique_ptr<CToken>> tokens_;
  std::vector<TokenFault> faults_;
  TextPlace end_place_;
  const unsigned char* text_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
  // The place of byte `counted_` of the text (PlaceAt).
  int32_t counted_ = 0;
  TextPlace counted_place_;
};
