#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(WildcardTest, Matches) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"se001.wav", "*.wav", true},
      {"SE001.WAV", "*.wav", true},
      {"se001.wav.bak", "*.wav", false},
      {"a.wav", "?.wav", true},
      {"ab.wav", "?.wav", false},
      {"\x95\x5C.wav", "?.wav", true},  // one character
      {"x.ogg", "x.ogg", true},
      {"x.ogg", "X.OGG", true},
      {"x.ogg", "y.ogg", false},
      {"", "*", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchesWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
}

// The characters of `text` as the matcher splits them: a lead byte and the
// byte after it are one (a lead byte at the end is one of its own).
std::vector<std::string> CharactersOf(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const bool lead = (b >= 0x80 && b <= 0xA0) || b >= 0xE0;
    const size_t length = lead && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, length));
    i += length;
  }
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What a pattern means, by plain recursion over characters.
bool Means(const std::vector<std::string>& name, size_t n, const std::vector<std::string>& pattern,
           size_t p) {
  if (p == pattern.size()) return n == name.size();
  if (pattern[p] == "*") {
    for (size_t k = n; k <= name.size(); ++k) {
      if (Means(name, k, pattern, p + 1)) return true;
    }
    return false;
  }
  if (n == name.size()) return false;
  bool same = pattern[p] == "?";
  if (!same && name[n].size() == pattern[p].size()) {
    same = name[n].size() == 1 ? Upper(name[n][0]) == Upper(pattern[p][0]) : name[n] == pattern[p];
  }
  return same && Means(name, n + 1, pattern, p + 1);
}

// Names made of pieces that meet the rules at their edges (a lead byte
// that takes the dot, case, a name shorter than the pattern), against
// patterns that take the short way ("*" and plain characters) and the
// search.
TEST(WildcardTest, MatchesAsThePatternMeans) {
  const std::vector<std::string> pieces = {"a",    "W",        ".",     "wav", ".WaV",
                                           "\x95", "\x95\x5C", "\xE0w", "v",   "\xA0"};
  const std::vector<std::string> patterns = {
      "*.wav", "*", "*v", "*\x95\x5C.wav", "*\x95", "*.w?v", "?*", "a*.wav", "*a*", "**.wav", ""};
  std::mt19937 random(11);
  for (int round = 0; round < 4000; ++round) {
    std::string name;
    const int count = static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) name += pieces[random() % pieces.size()];
    for (const std::string& pattern : patterns) {
      EXPECT_EQ(platform::MatchesWildcard(name, pattern),
                Means(CharactersOf(name), 0, CharactersOf(pattern), 0))
          << "[" << name << "] [" << pattern << "]";
    }
  }
}

TEST(WildcardTest, ListingOrderFoldsAsciiCaseAndComparesBytesUnsigned) {
  EXPECT_TRUE(platform::ListingOrderLess("a.wav", "B.wav"));
  EXPECT_TRUE(platform::ListingOrderLess("Z.wav", "\x89\xB9.wav"));
  EXPECT_TRUE(platform::ListingOrderLess("se1", "se10"));
  EXPECT_FALSE(platform::ListingOrderLess("b", "A"));
}

// The sort of a listing gives the order of ListingOrderLess, whatever the
// order the names came in: case twins, prefixes, bytes above 0x7F, the
// letters' neighbours ('[' and '`' lie between the two cases).
TEST(WildcardTest, SortInListingOrderGivesTheOrderOfListingOrderLess) {
  const std::vector<std::string> names = {
      "se10.wav",     "se1.wav", "SE1.wav", "se1.WAV",   "Se1.wav",
      "se",           "SE",      "s",       "",          "\x89\xB9.wav",
      "\x95\x5C.wav", "Z.wav",   "z.wav",   "[.wav",     "`.wav",
      "_a",           "_A",      "a_",      "A_",        "~",
      "\x7F",         "a\xE0",   "A\xE0",   "se001.wav", "se001.wav.bak",
      "se1.wav"};
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), platform::ListingOrderLess);
  std::mt19937 shuffle(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> sorted = names;
    std::shuffle(sorted.begin(), sorted.end(), shuffle);
    platform::SortInListingOrder(&sorted);
    EXPECT_EQ(sorted, expected) << "round " << round;
  }
}

}  // namespace
