#include <cstring>

#include "inspect/display_text.h"
#include "inspect/wai_table.h"
#include "little_endian.h"
#include "platform/text_encoding.h"

namespace {

// Longest key that the XXI reader takes.
constexpr size_t kMaxKeyBytes = 1023;

// True when `key` reads back as itself between double quotes: walked by
// the two-byte rule it has no double quote of its own and does not end in
// the first byte of a character (which would take the closing quote along).
bool KeyFitsQuotes(const std::string& key) {
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(key[i]);
    if (platform::IsCp932LeadByte(b)) {
      if (i + 1 == key.size()) return false;
      ++i;
    } else if (b == '"') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadWaiTable(const unsigned char* bytes, size_t size, WaiTable* table, std::string* error) {
  *table = WaiTable();
  if (size < 24) {
    *error = Format("byte 0: %zu bytes are too short for the 24-byte header", size);
    return false;
  }
  if (std::memcmp(bytes, "XI2", 4) != 0) {
    *error = Format("byte 0: the file begins %02X %02X %02X %02X, not \"XI2\" and a zero byte",
                    bytes[0], bytes[1], bytes[2], bytes[3]);
    return false;
  }
  table->version = static_cast<int32_t>(ReadLe32(bytes + 4));
  table->numof_link = static_cast<int32_t>(ReadLe32(bytes + 8));
  table->numof_dword = static_cast<int32_t>(ReadLe32(bytes + 12));
  table->numof_string = static_cast<int32_t>(ReadLe32(bytes + 16));
  const int32_t pair_count = static_cast<int32_t>(ReadLe32(bytes + 20));
  if (pair_count < 0) {
    *error = Format("byte 20: the pair count is %d", pair_count);
    return false;
  }
  size_t at = 24;
  // Each product is tested against the bytes left by division, so that no
  // count can overflow or ask for memory the file does not back.
  const uint64_t links = static_cast<uint64_t>(table->Links());
  const uint64_t per_link = static_cast<uint64_t>(table->ValuesPerLink());
  if (per_link > 0 && links > (size - at) / 4 / per_link) {
    *error = Format(
        "byte 24: %lld links of %lld values need %llu bytes; the file has %zu behind "
        "its header",
        static_cast<long long>(links), static_cast<long long>(per_link),
        static_cast<unsigned long long>(links * per_link) * 4, size - at);
    return false;
  }
  table->values.resize(static_cast<size_t>(links * per_link));
  for (int32_t& value : table->values) {
    value = static_cast<int32_t>(ReadLe32(bytes + at));
    at += 4;
  }
  const uint64_t strings = static_cast<uint64_t>(table->StringsPerLink());
  if (strings > 0 && links > (size - at) / strings) {
    *error = Format("byte %zu: %lld links of %lld strings need at least %llu bytes; %zu are left",
                    at, static_cast<long long>(links), static_cast<long long>(strings),
                    static_cast<unsigned long long>(links * strings), size - at);
    return false;
  }
  // XXI sets no strings: each is its zero byte alone.
  const size_t string_bytes = static_cast<size_t>(links * strings);
  for (size_t i = 0; i < string_bytes; ++i) {
    if (bytes[at + i] != 0) {
      *error = Format("byte %zu: string %zu of link %zu is not empty, which no XXI text gives",
                      at + i, static_cast<size_t>(i % strings), static_cast<size_t>(i / strings));
      return false;
    }
  }
  at += string_bytes;
  for (int32_t p = 0; p < pair_count; ++p) {
    const void* zero = std::memchr(bytes + at, 0, size - at);
    if (zero == nullptr) {
      *error = Format("byte %zu: pair %d's key has no zero byte before the end of the file", at, p);
      return false;
    }
    const size_t end = static_cast<const unsigned char*>(zero) - bytes;
    if (size - end - 1 < 4) {
      *error = Format("byte %zu: pair %d's value is cut short by the end of the file", end + 1, p);
      return false;
    }
    std::string key(reinterpret_cast<const char*>(bytes + at), end - at);
    if (key.size() > kMaxKeyBytes || !KeyFitsQuotes(key)) {
      *error = Format("byte %zu: pair %d's key \"%s\" cannot be written in XXI text", at, p,
                      DisplayText(key).c_str());
      return false;
    }
    if (!table->pairs.empty() && !(table->pairs.back().first < key)) {
      *error = Format(
          "byte %zu: pair %d's key \"%s\" does not follow the key before it in "
          "ascending byte order",
          at, p, DisplayText(key).c_str());
      return false;
    }
    const int32_t value = static_cast<int32_t>(ReadLe32(bytes + end + 1));
    table->pairs.emplace_back(std::move(key), value);
    at = end + 5;
  }
  if (at != size) {
    *error = Format("byte %zu: %zu bytes follow the last pair", at, size - at);
    return false;
  }
  return true;
}
