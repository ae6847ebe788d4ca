#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Command-line text as Windows hands it over, in CP932: each argument by
// the C library's rules, and the text from its start on as it was typed.
TEST(ArgumentsTest, SplitsALineAsTheCLibraryDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    std::vector<std::string> rests;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"  \t ", {}, {}},
      {"a b", {"a", "b"}, {"a b", "b"}},
      {" a \t b ", {"a", "b"}, {"a \t b ", "b "}},
      {"\"a b\" c", {"a b", "c"}, {"\"a b\" c", "c"}},
      {"x\"a b\"y z", {"xa by", "z"}, {"x\"a b\"y z", "z"}},
      {"\"\" x", {"", "x"}, {"\"\" x", "x"}},
      {"a\\\\b", {"a\\\\b"}, {"a\\\\b"}},
      {"\"a\\\\\" b", {"a\\", "b"}, {"\"a\\\\\" b", "b"}},
      {"a\\\"b c", {"a\"b", "c"}, {"a\\\"b c", "c"}},
      {"\"open to the end", {"open to the end"}, {"\"open to the end"}},
      // 表 (0x95 0x5C) before a quote: its second byte is no backslash.
      {"\"C:\\\x95\x5C\" d", {"C:\\\x95\x5C", "d"}, {"\"C:\\\x95\x5C\" d", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<platform::CommandArgument> got = platform::SplitCommandLine(c.line);
    ASSERT_EQ(got.size(), c.words.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].word, c.words[i]) << i;
      EXPECT_EQ(got[i].rest, c.rests[i]) << i;
    }
  }
}

}  // namespace
