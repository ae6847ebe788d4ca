#include "inspect/bgi_text.h"

std::string SwapNibbles(const unsigned char* bytes, size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>((bytes[i] >> 4) | (bytes[i] << 4));
  }
  return text;
}
