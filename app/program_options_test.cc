#include "app/program_options.h"

#include <gtest/gtest.h>

namespace {

// The command-line text as the platform hands it over: POSIX joins the
// arguments with single spaces, Windows gives the line as typed.
TEST(ProgramOptionsTest, LeadingWholeWordsOnly) {
  struct Case {
    const char* text;
    bool ok;
    bool check, quiet, verbose, help, version;
    const char* path_or_error;
  };
  const Case cases[] = {
      {"Dir.hed", true, false, false, false, false, false, "Dir.hed"},
      {"--check Dir.hed", true, true, false, false, false, false, "Dir.hed"},
      {"--check \t  \"C:\\my dir\\Dir.hed\"", true, true, false, false, false, false,
       "\"C:\\my dir\\Dir.hed\""},
      {"--quiet --verbose my dir/Dir.hed", true, false, true, true, false, false, "my dir/Dir.hed"},
      {"Dir.hed --check", true, false, false, false, false, false, "Dir.hed --check"},
      {"my --check/Dir.hed", true, false, false, false, false, false, "my --check/Dir.hed"},
      {"-- --check", true, false, false, false, false, false, "--check"},
      {"--check -- -x/Dir.hed", true, true, false, false, false, false, "-x/Dir.hed"},
      {"-h", true, false, false, false, true, false, ""},
      {"-V", true, false, false, false, false, true, ""},
      {"--quiet", true, false, true, false, false, false, ""},
      {"", true, false, false, false, false, false, ""},
      {"--chec Dir.hed", false, false, false, false, false, false, "unknown option: --chec"},
      {"--check=yes Dir.hed", false, false, false, false, false, false,
       "unknown option: --check=yes"},
      {"-hV", false, false, false, false, false, false, "unknown option: -hV"},
      {"--CHECK Dir.hed", false, false, false, false, false, false, "unknown option: --CHECK"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    std::string error;
    ASSERT_EQ(ParseProgramOptions(c.text, &options, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error, c.path_or_error) << c.text;
      continue;
    }
    EXPECT_EQ(options.path, c.path_or_error) << c.text;
    EXPECT_EQ(options.check, c.check) << c.text;
    EXPECT_EQ(options.quiet, c.quiet) << c.text;
    EXPECT_EQ(options.verbose, c.verbose) << c.text;
    EXPECT_EQ(options.help, c.help) << c.text;
    EXPECT_EQ(options.version, c.version) << c.text;
  }
}

}  // namespace
