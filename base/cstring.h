#pragma once

#include "printf_format.h"
#include "string_slots.h"

// The program's byte string, holding CP932 text in an exact-size buffer of
// length + 1 bytes. The length is counted to the first zero byte on every
// query, so writing a zero through indexing or GetBuffer shortens the string.
// Out-of-range indexing is reported on the debug output and yields a scratch
// byte; running out of memory is shown with ErrorBox and leaves the string
// empty. Nothing throws.
class CString final : public IStringSlots {
 public:
  CString();
  CString(const char* text);  // NOLINT: null gives the empty string
  CString(const CString& other);
  // A text of `spaces` space characters (a writable buffer of spaces + 1).
  explicit CString(int spaces);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(const char* text);
  CString& operator+=(const CString& other);

  // Slot 0: the writable text; never null unless an allocation failed.
  char* GetBuffer() override;
  // Slot 1: the same as assigning `text`.
  void SetText(const char* text) override;

  const char* GetText() const;
  int GetLength() const;
  // Valid indices are 0 to the length inclusive (the terminating zero).
  char& operator[](int index);
  // printf-style; the result holds at most 1023 bytes (longer is cut).
  CString& Format(const char* format, ...) SONBINDER_PRINTF(2, 3);
  // ASCII a-z to A-Z (or back) from index `from` to the end, byte by byte;
  // nothing when from is outside 0 to length - 1.
  void MakeUpper(int from);
  void MakeLower(int from);
  // Decimal: leading white space, an optional sign, digits; wraps in 32 bits.
  int ToInt() const;
  // The byte at `index` begins a double-byte character: 0x80-0xA0 or >= 0xE0.
  bool IsLeadByte(int index);

  bool operator==(const CString& other) const;
  bool operator==(const char* text) const;

 private:
  friend CString operator+(const CString& left, const CString& right);
  friend CString operator+(const CString& left, const char* right);
  friend CString operator+(const char* left, const CString& right);
  // `left` followed by `right`, in one allocation.
  CString(const char* left, int left_length, const char* right, int right_length);

  bool Alloc(int size);
  void Assign(const char* text);
  // Makes the text `left` followed by `right` in a buffer of exactly the
  // joined length + 1 (empty, after the memory message, when none is had).
  void Join(const char* left, int left_length, const char* right, int right_length);

  char* text_ = nullptr;
  char scratch_ = 0;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
CString operator+(const char* left, const CString& right);
// Unsigned byte order; the key order of every map keyed by CString.
bool operator<(const CString& left, const CString& right);
