/*
 * Implements a byte string that owns one heap buffer and measures its length afresh with strlen.
 * Assignments and appends go through Join, which fills the new buffer before freeing the old,
 * while case changes and indexing write in place. A failed allocation leaves text_ null; GetText
 * and GetLength turn that into an empty text, so code that reads the string should go through
 * them.
 */
#include "base/cstring.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/error_report.h"
#include "platform/text_encoding.h"

namespace {

// The one formatting area of the class: Format results hold at most 1023
// bytes.
char g_format_area[1024];

}  // namespace

CString::CString() { Assign(""); }

CString::CString(const char* text) { Assign(text); }

CString::CString(const CString& other) { Assign(other.text_); }

CString::CString(int spaces) {
  if (spaces < 0) spaces = 0;
  if (Alloc(spaces + 1)) {
    std::memset(text_, ' ', static_cast<size_t>(spaces));
    text_[spaces] = '\0';
  }
}

CString::CString(const char* left, int left_length, const char* right, int right_length) {
  Join(left, left_length, right, right_length);
}

CString::~CString() { delete[] text_; }

// Frees the old buffer first, so a source text inside it would be lost; only the constructor for
// spaces uses it, with no old text to keep.
bool CString::Alloc(int size) {
  delete[] text_;
  text_ = nullptr;
  if (size < 1) return false;
  text_ = new (std::nothrow) char[static_cast<size_t>(size)];
  if (text_ == nullptr) {
    return ErrorBox("メモリの確保に失敗しました。確保容量[%d]", size);
  }
  return true;
}

void CString::Assign(const char* text) {
  if (text == nullptr) text = "";
  Join(text, static_cast<int>(std::strlen(text)), "", 0);
}

void CString::Join(const char* left, int left_length, const char* right, int right_length) {
  // The new text is built in a buffer of its own before the old one goes:
  // either part may point into this string's own buffer.
  const int size = left_length + right_length + 1;
  char* joined = new (std::nothrow) char[static_cast<size_t>(size)];
  if (joined == nullptr) {
    delete[] text_;
    text_ = nullptr;
    ErrorBox("メモリの確保に失敗しました。確保容量[%d]", size);
    return;
  }
  std::memcpy(joined, left, static_cast<size_t>(left_length));
  std::memcpy(joined + left_length, right, static_cast<size_t>(right_length));
  joined[left_length + right_length] = '\0';
  delete[] text_;
  text_ = joined;
}

CString& CString::operator=(const CString& other) {
  if (this != &other) Assign(other.text_);
  return *this;
}

CString& CString::operator=(const char* text) {
  Assign(text);
  return *this;
}

void CString::SetText(const char* text) { Assign(text); }

CString& CString::operator+=(const CString& other) {
  const int right = other.GetLength();
  if (right == 0) return *this;  // no new buffer
  Join(GetText(), GetLength(), other.GetText(), right);
  return *this;
}

// Never returns null: without a buffer the caller gets the one-byte scratch_, cleared again
// because an earlier caller may have written to it.
char* CString::GetBuffer() {
  if (text_ == nullptr) {
    scratch_ = '\0';
    return &scratch_;
  }
  return text_;
}

const char* CString::GetText() const { return text_ ? text_ : ""; }

int CString::GetLength() const { return text_ ? static_cast<int>(std::strlen(text_)) : 0; }

// The bound is the current length, so writing a zero at index 2 of "abcdef" puts index 3 out of
// range. A write to a refused index lands in scratch_ and leaves the text alone.
char& CString::operator[](int index) {
  int length = GetLength();
  if (text_ == nullptr || index < 0 || index > length) {
    DebugPrint("CString::operator [](%d) パラメータが範囲を超えています(%s)", index, GetText());
    scratch_ = '\0';
    return scratch_;
  }
  return text_[index];
}

CString& CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting ends before Assign replaces the buffer, so an argument may point to this string's
  // own text. vsnprintf cuts a longer result and still ends it with a zero.
  std::vsnprintf(g_format_area, sizeof(g_format_area), format, args);
  va_end(args);
  Assign(g_format_area);
  return *this;
}

void CString::MakeUpper(int from) {
  int length = GetLength();
  // An empty or unallocated string has length 0 and returns here, so the loop never touches a null
  // text_.
  if (from < 0 || from >= length) return;
  for (int i = from; i < length; ++i) {
    if (text_[i] >= 'a' && text_[i] <= 'z') text_[i] = static_cast<char>(text_[i] - 'a' + 'A');
  }
}

void CString::MakeLower(int from) {
  int length = GetLength();
  if (from < 0 || from >= length) return;
  for (int i = from; i < length; ++i) {
    if (text_[i] >= 'A' && text_[i] <= 'Z') text_[i] = static_cast<char>(text_[i] - 'A' + 'a');
  }
}

int CString::ToInt() const {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(GetText());
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  // Steps over either sign but only one; in "+-3" the minus then stops the digits and the result
  // is 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;  // unsigned: wraps in 32 bits without undefined behaviour
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  // Modulo 2^32: "4294967297" gives 1, and "-2147483648" negates 0x80000000 to itself, the
  // smallest int.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

// Goes through the checked index, so an index out of range tests a zero byte and is reported on
// the debug output.
bool CString::IsLeadByte(int index) {
  return platform::IsCp932LeadByte(static_cast<unsigned char>((*this)[index]));
}

bool CString::operator==(const CString& other) const {
  if (this == &other) return true;
  return std::strcmp(GetText(), other.GetText()) == 0;
}

// The temporary turns a null text into an empty one, so comparing with null tests for emptiness.
bool CString::operator==(const char* text) const { return *this == CString(text); }

CString operator+(const CString& left, const CString& right) {
  return CString(left.GetText(), left.GetLength(), right.GetText(), right.GetLength());
}

CString operator+(const CString& left, const char* right) {
  if (right == nullptr) right = "";
  return CString(left.GetText(), left.GetLength(), right, static_cast<int>(std::strlen(right)));
}

CString operator+(const char* left, const CString& right) {
  if (left == nullptr) left = "";
  return CString(left, static_cast<int>(std::strlen(left)), right.GetText(), right.GetLength());
}

bool operator<(const CString& left, const CString& right) {
  // strcmp compares as unsigned char, and a prefix is the smaller.
  return std::strcmp(left.GetText(), right.GetText()) < 0;
}
