#pragma once

#include <string>

// Conversions between the program's CP932 text and the system's UTF-8.
namespace platform {

// True on success. A byte sequence that has no counterpart fails the whole
// conversion; `out` is then unspecified.
bool Cp932ToUtf8(const std::string& text, std::string* out);
bool Utf8ToCp932(const std::string& text, std::string* out);

// For display only: converts what it can and writes every unconvertible byte
// as \xNN. Never fails.
std::string Cp932ToUtf8ForDisplay(const std::string& text);
// Escapes non-ASCII bytes as \xNN, so that any byte string can be named in a
// CP932 message.
std::string EscapeNonAscii(const std::string& bytes);

// True when byte `b` begins a double-byte CP932 character by the program's
// rule: 0x80 to 0xA0, or 0xE0 and above.
inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

}  // namespace platform
