#pragma once

#include <cstdint>
#include <memory>

#include "base/cstring.h"

// Where a byte of a script text stands as an editor shows it: lines and
// characters counted from 1; a double-byte character is one character, CR
// LF (or CR and the byte the reader takes with it) and a bare LF end a line.
struct TextPlace {
  int32_t line = 1;
  int32_t column = 1;
};

// One token of a script: an integer (type 1), a string (type 2) or empty
// (type 3). Its value is absent for the empty kind and after a failed Set.
class CToken {
 public:
  enum Type : int32_t { kInteger = 1, kString = 2, kEmpty = 3 };

  // Records `type` with the value that fits it (`integer` for 1, `text`
  // for 2, nothing for 3). An unknown type is reported with ErrorBox.
  bool Set(int32_t type, int32_t integer, const CString* text);
  int32_t GetType() const { return type_; }
  // Null unless the type is 1 (2) and the value exists.
  const int32_t* GetIntValue() const;
  const CString* GetStringValue() const;
  // Where the token begins in its text (its first digit, its opening quote).
  void SetPlace(const TextPlace& place) { place_ = place; }
  const TextPlace& GetPlace() const { return place_; }

 private:
  int32_t type_ = kEmpty;
  TextPlace place_;
  std::unique_ptr<int32_t> integer_;
  std::unique_ptr<CString> text_;
};
