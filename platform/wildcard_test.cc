#include "platform/wildcard.h"

#include <gtest/gtest.h>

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

}  // namespace
