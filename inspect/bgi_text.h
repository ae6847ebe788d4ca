#pragma once

#include <cstddef>
#include <string>

// A ".bgi" file's bytes with the two 4-bit halves of every byte exchanged:
// the loop table text that the program stored that way (exchanging again
// gives the file back).
std::string SwapNibbles(const unsigned char* bytes, size_t size);

// True when `text` is an XXI table as the program writes one: it begins
// with "Version", ends with "}" (blanks may follow), and every byte outside
// comments ("//" to the line end) and quoted keys begins or continues an
// XXI token (a word, a number, one of , - = [ ] { }) or is a tab, line end
// or space; inside comments and keys two-byte characters are whole. On
// false `*at` is the byte where it fails and `*why` says how (English).
bool IsXxiTableText(const std::string& text, size_t* at, std::string* why);
