/*
 * Wraps the streaming Sha256 class for one-buffer hashing, and turns a finished digest into text.
 */
#include "platform/sha256.h"

namespace platform {

bool Sha256Of(const void* data, size_t size, uint8_t digest[kSha256Size]) {
  Sha256 hash;
  hash.Add(data, size);
  return hash.Finish(digest);
}

std::string Sha256Hex(const uint8_t digest[kSha256Size]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(2 * kSha256Size, '0');
  for (int i = 0; i < kSha256Size; ++i) {
    // The high four bits come first: 0xBA gives 'b', then 'a'; an unsigned byte keeps both indexes
    // within 0 to 15.
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace platform
