#pragma once

#include <string>

// UTF-16 text for the W functions of the Win32 backends. Code page 932 is
// named explicitly, so the system code page (1252, 932 or another) never
// changes how a path is read.
namespace platform {

// False when `text` holds a byte sequence that is not CP932.
bool Cp932ToWide(const std::string& text, std::wstring* out);
// False unless every character has an exact CP932 form that converts back
// to the same character (no best-fit look-alikes, no default character).
bool WideToCp932(const std::wstring& text, std::string* out);
// Both false on text that is not valid UTF-8 or UTF-16.
bool Utf8ToWide(const std::string& text, std::wstring* out);
bool WideToUtf8(const std::wstring& text, std::string* out);

}  // namespace platform
