#pragma once

#include <cstddef>
#include <string>

// A ".bgi" file's bytes with the two 4-bit halves of every byte exchanged:
// the loop table text that the program stored that way (exchanging again
// gives the file back).
std::string SwapNibbles(const unsigned char* bytes, size_t size);
