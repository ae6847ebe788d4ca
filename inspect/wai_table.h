#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A ".wai" file read back: the header's numbers, the values of every link
// and the pairs, in file order.
struct WaiTable {
  int32_t version = -1;
  int32_t numof_link = 0;
  int32_t numof_dword = 0;
  int32_t numof_string = 0;
  std::vector<int32_t> values;  // link by link: max(L, 0) * max(D, 0) when L > 0
  std::vector<std::pair<std::string, int32_t>> pairs;  // keys as CP932 bytes

  // The links and values the file holds (0 when a count is 0 or below).
  int64_t Links() const { return numof_link > 0 ? numof_link : 0; }
  int64_t ValuesPerLink() const { return numof_link > 0 && numof_dword > 0 ? numof_dword : 0; }
  int64_t StringsPerLink() const { return numof_link > 0 && numof_string > 0 ? numof_string : 0; }
  int32_t Value(int64_t link, int64_t index) const {
    return values[static_cast<size_t>(link * ValuesPerLink() + index)];
  }
};

// Reads the ".wai" image `bytes`. False with `error` set (naming the byte
// offset) for anything the table compiler cannot have written: a wrong
// magic, counts that reach past the end, a string that is not empty, a pair
// without its zero byte or value, keys out of their ascending order, a key
// that no XXI text can hold, or bytes left behind the last pair. Never
// reads outside `bytes`.
bool ReadWaiTable(const unsigned char* bytes, size_t size, WaiTable* table, std::string* error);

// An XXI text that the table compiler turns into exactly the bytes the
// table was read from: the counts and pairs, value 0 of link 0 (and each
// other value of link 0 that is not 0) as DefaultDWORD, then one row for
// each link that differs from link 0, up to its last differing value.
// CP932 text with line feeds.
std::string WaiTableToXxiText(const WaiTable& table);
