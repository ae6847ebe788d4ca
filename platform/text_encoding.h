#pragma once

#include <string>

// Conversions between the program's CP932 text and UTF-8, the form in which
// the platform layer hands over the system's text (names, terminal text).
// The two conversions are the backend's; the checks and escapes built on
// them are shared (text_encoding.cc).
namespace platform {

// True on success. A byte sequence that has no counterpart fails the whole
// conversion; `out` is then unspecified.
bool Cp932ToUtf8(const std::string& text, std::string* out);
bool Utf8ToCp932(const std::string& text, std::string* out);

// Converts a name or path that the system gave, in UTF-8, to the program's
// CP932, only when the CP932 text names the very same file again: the
// conversion must give back exactly these bytes (so no look-alike character
// such as the yen sign is folded into a backslash). Where the system's own
// paths do not separate folders with a backslash (POSIX), the text must
// also hold no backslash outside a double-byte character, since the program
// reads a backslash as a separator; on Windows it is one there too.
bool SystemTextToCp932(const std::string& text, std::string* out);
// True where the system's paths separate folders with a backslash, as the
// program's own paths do (Windows).
bool SystemPathsUseBackslash();

// For display only: converts what it can and writes every unconvertible byte
// as \xNN. Never fails.
std::string Cp932ToUtf8ForDisplay(const std::string& text);
// Writes control bytes (0x00 to 0x1F and 0x7F, tab excepted, line feed
// excepted when `keep_line_feeds`) as \xNN, so that text from file names
// cannot move a terminal's cursor, change its state or split a line.
std::string EscapeControlBytes(const std::string& text, bool keep_line_feeds);
// Escapes non-ASCII bytes as \xNN, so that any byte string can be named in a
// CP932 message.
std::string EscapeNonAscii(const std::string& bytes);

// True when byte `b` begins a double-byte CP932 character by the program's
// rule: 0x80 to 0xA0, or 0xE0 and above.
inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

}  // namespace platform
