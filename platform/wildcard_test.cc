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
