#include "platform/wildcard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/text_encoding.h"

namespace platform {
namespace {

unsigned char FoldCase(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

// Byte length of the character starting at `i` (1 or 2, never past the end).
size_t CharLength(const std::string& s, size_t i) {
  if (IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) return 2;
  return 1;
}

bool SameChar(const std::string& a, size_t i, size_t len_a, const std::string& b, size_t j,
              size_t len_b) {
  if (len_a != len_b) return false;
  if (len_a == 1) {
    return FoldCase(static_cast<unsigned char>(a[i])) == FoldCase(static_cast<unsigned char>(b[j]));
  }
  return a[i] == b[j] && a[i + 1] == b[j + 1];
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
  // A `*` and then plain characters ("*.wav", every listing of a row): the
  // name's end must be those characters, starting on one of its character
  // boundaries. The same answer as the search below, without trying every
  // place the rest could start.
  if (!pattern.empty() && pattern[0] == '*' &&
      pattern.find_first_of("*?", 1) == std::string::npos) {
    const size_t tail = pattern.size() - 1;
    if (tail == 0) return true;  // "*" alone
    if (name.size() < tail) return false;
    const size_t start = name.size() - tail;
    size_t n = 0;
    while (n < start) n += CharLength(name, n);
    if (n != start) return false;  // inside a double-byte character
    size_t p = 1;
    while (n < name.size() && p < pattern.size()) {
      const size_t name_len = CharLength(name, n);
      const size_t pat_len = CharLength(pattern, p);
      if (!SameChar(name, n, name_len, pattern, p, pat_len)) return false;
      n += name_len;
      p += pat_len;
    }
    return n == name.size() && p == pattern.size();
  }
  // Iterative matching with one back-track point for the last `*`, so no
  // pattern can make it take exponential time.
  size_t n = 0;
  size_t p = 0;
  size_t star_p = std::string::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
      continue;
    }
    size_t name_len = CharLength(name, n);
    if (p < pattern.size()) {
      size_t pat_len = CharLength(pattern, p);
      if ((pat_len == 1 && pattern[p] == '?') || SameChar(name, n, name_len, pattern, p, pat_len)) {
        n += name_len;
        p += pat_len;
        continue;
      }
    }
    if (star_p == std::string::npos) return false;
    p = star_p + 1;
    star_n += CharLength(name, star_n);
    n = star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ListingOrderLess(const std::string& a, const std::string& b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names that differ only in case: a fixed tie-break
}

void SortInListingOrder(std::vector<std::string>* names) {
  if (names->size() < 2) return;
  // Each name's first eight upper-cased bytes as one number (big-endian,
  // zeros after a shorter name's end: no name holds a zero byte) decide
  // most comparisons; names that share them are compared by
  // ListingOrderLess. The same order, with small elements to move.
  struct Keyed {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names->size());
  for (size_t i = 0; i < names->size(); ++i) {
    const std::string& name = (*names)[i];
    uint64_t prefix = 0;
    for (size_t k = 0; k < 8; ++k) {
      const unsigned char b = k < name.size() ? FoldCase(static_cast<unsigned char>(name[k])) : 0;
      prefix = prefix << 8 | b;
    }
    keyed.push_back(Keyed{prefix, static_cast<uint32_t>(i)});
  }
  const std::vector<std::string>& all = *names;
  std::sort(keyed.begin(), keyed.end(), [&all](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return ListingOrderLess(all[a.index], all[b.index]);
  });
  std::vector<std::string> sorted;
  sorted.reserve(names->size());
  for (const Keyed& k : keyed) sorted.push_back(std::move((*names)[k.index]));
  names->swap(sorted);
}

}  // namespace platform
