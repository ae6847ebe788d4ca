/*
 * Checks the command-line reader and the two decisions taken from its result: which cache a run
 * uses, and whether a shard can run with it. Most tests are tables of command lines with the
 * expected fields and the exact path or error text, so rewording a message means changing its rows
 * here. ParsesAs does the parse and compares that text; the loops then compare the fields that
 * their table names. Environment values are passed in as plain strings, so no test reads or
 * changes the process's own environment.
 */
#include "app/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses `text` and expects it to succeed exactly when `ok`; then the path,
// or else the error, is to be `path_or_error`. True when `*options` holds a
// parse for the caller to check further.
bool ParsesAs(const char* text, bool ok, const std::string& path_or_error,
              ProgramOptions* options) {
  std::string error;
  // The text converts to std::string, so this picks the overload that cuts a Windows-style line
  // into arguments. The vector overload is exercised only by the test of values with blanks.
  const bool parsed = ParseProgramOptions(text, options, &error);
  EXPECT_EQ(parsed, ok) << text;
  // After a wrong outcome the fields mean nothing, so the caller is told to skip them; the
  // expectation above has already recorded the failure.
  if (parsed != ok) return false;
  if (!ok) {
    EXPECT_EQ(error, path_or_error) << text;
    // An expected error also returns false. Callers therefore must not read false as a failed
    // test: it only says that there are no fields to compare.
    return false;
  }
  EXPECT_EQ(options->path, path_or_error) << text;
  return true;
}

// The command-line text as the platform hands it over: POSIX joins the
// arguments with single spaces, Windows gives the line as typed.
TEST(ProgramOptionsTest, LeadingWholeWordsOnly) {
  // The rows fill this struct by position, and five flags of the same type stand in a row.
  // Reordering the members would still compile but would silently compare the wrong flags.
  struct Case {
    const char* text;
    bool ok;
    bool check, quiet, verbose, help, version;
    const char* path_or_error;
  };
  // Reading stops at the first argument that is no option, so in "Dir.hed --check" the flag stays
  // false and the whole text is the path. A "--" is dropped and ends the options: "-- --check"
  // gives the path "--check". Quotes around a path stay in it, and a line without a path, even an
  // empty one, still parses, leaving the path empty.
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
    // Fresh options for each row, so a flag set by one line cannot make a later row pass.
    ProgramOptions options;
    if (!ParsesAs(c.text, c.ok, c.path_or_error, &options)) continue;
    EXPECT_EQ(options.check, c.check) << c.text;
    EXPECT_EQ(options.quiet, c.quiet) << c.text;
    EXPECT_EQ(options.verbose, c.verbose) << c.text;
    EXPECT_EQ(options.help, c.help) << c.text;
    EXPECT_EQ(options.version, c.version) << c.text;
  }
}

TEST(ProgramOptionsTest, JobsTakesANumberFrom1To256) {
  struct Case {
    const char* text;
    bool ok;
    int jobs;
    const char* path_or_error;
  };
  // Both edges are tried from each side: 1 and 256 pass, 0 and 257 fail. A typed 0 is refused
  // although 0 is the field's default, so 0 can only mean that the option was not given. Leading
  // zeros are decimal, 007 being 7. The argument after --jobs is taken as its value even when it
  // begins with '-', hence "bad value -1" and not "unknown option".
  const Case cases[] = {
      {"Dir.hed", true, 0, "Dir.hed"},
      {"--jobs 8 Dir.hed", true, 8, "Dir.hed"},
      {"--jobs 1 --quiet my dir/Dir.hed", true, 1, "my dir/Dir.hed"},
      {"--quiet --jobs 256 Dir.hed", true, 256, "Dir.hed"},
      {"--jobs 007 Dir.hed", true, 7, "Dir.hed"},
      {"--jobs 3", true, 3, ""},
      {"Dir.hed --jobs 2", true, 0, "Dir.hed --jobs 2"},
      {"--jobs", false, 0, "option --jobs needs a value"},
      {"--jobs 0 Dir.hed", false, 0, "option --jobs: bad value 0"},
      {"--jobs 257 Dir.hed", false, 0, "option --jobs: bad value 257"},
      {"--jobs 1000 Dir.hed", false, 0, "option --jobs: bad value 1000"},
      {"--jobs -1 Dir.hed", false, 0, "option --jobs: bad value -1"},
      {"--jobs x Dir.hed", false, 0, "option --jobs: bad value x"},
      {"--jobs 2x Dir.hed", false, 0, "option --jobs: bad value 2x"},
      {"--jobs=4 Dir.hed", false, 0, "unknown option: --jobs=4"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    if (!ParsesAs(c.text, c.ok, c.path_or_error, &options)) continue;
    EXPECT_EQ(options.jobs, c.jobs) << c.text;
  }
}

}  // namespace

namespace {

TEST(ProgramOptionsTest, CacheOptions) {
  ProgramOptions options;
  // Without the C++ escapes the value is \\nas\sounds. Backslashes that no quote follows are
  // ordinary characters in a Windows command line, so both leading ones survive the cutting.
  ASSERT_TRUE(
      ParsesAs("--cache \\\\nas\\sounds --cache-read-only Dir.hed", true, "Dir.hed", &options));
  EXPECT_EQ(options.cache, "\\\\nas\\sounds");
  EXPECT_TRUE(options.cache_read_only);
  EXPECT_FALSE(options.no_cache);
  ProgramOptions none;
  ASSERT_TRUE(ParsesAs("--no-cache Dir.hed", true, "Dir.hed", &none));
  EXPECT_TRUE(none.no_cache);
  ProgramOptions missing;
  // The result is dropped on purpose: for an expected error ParsesAs returns false, and its own
  // expectations do the checking.
  ParsesAs("--cache", false, "option --cache needs a value", &missing);
}

TEST(ProgramOptionsTest, AudioAndReportOptions) {
  ProgramOptions options;
  ASSERT_TRUE(ParsesAs("--audio --report out/r.json --check Dir.hed", true, "Dir.hed", &options));
  EXPECT_TRUE(options.audio);
  EXPECT_TRUE(options.check);
  EXPECT_EQ(options.report, "out/r.json");
  ProgramOptions plain;
  ASSERT_TRUE(ParsesAs("Dir.hed", true, "Dir.hed", &plain));
  EXPECT_FALSE(plain.audio);
  EXPECT_EQ(plain.report, "");
  ProgramOptions missing;
  ParsesAs("--report", false, "option --report needs a value", &missing);
  ProgramOptions joined;
  ParsesAs("--audio=1 Dir.hed", false, "unknown option: --audio=1", &joined);
}

TEST(ProgramOptionsTest, WatchOptions) {
  struct Case {
    const char* text;
    bool ok;
    bool watch;
    int poll;
    const char* path_or_error;
  };
  // A bare --watch leaves the interval at 0, while --watch-poll sets both the interval and the
  // watch flag. The limits 10 and 3600000 are accepted, and their neighbours 9 and 3600001 are
  // refused.
  const Case cases[] = {
      {"--watch Dir.hed", true, true, 0, "Dir.hed"},
      {"--watch --check Dir.hed", true, true, 0, "Dir.hed"},
      {"--watch-poll 500 Dir.hed", true, true, 500, "Dir.hed"},  // implies --watch
      {"--watch-poll 10 Dir.hed", true, true, 10, "Dir.hed"},
      {"--watch-poll 3600000 Dir.hed", true, true, 3600000, "Dir.hed"},
      {"Dir.hed", true, false, 0, "Dir.hed"},
      {"--watch-poll 9 Dir.hed", false, false, 0, "option --watch-poll: bad value 9"},
      {"--watch-poll 3600001 Dir.hed", false, false, 0, "option --watch-poll: bad value 3600001"},
      {"--watch-poll", false, false, 0, "option --watch-poll needs a value"},
      {"--watch=1 Dir.hed", false, false, 0, "unknown option: --watch=1"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    ParsesAs(c.text, c.ok, c.path_or_error, &options);
    // Rows that expect an error have only placeholder values for the fields, so they stop here.
    if (!c.ok) continue;
    EXPECT_EQ(options.watch, c.watch) << c.text;
    EXPECT_EQ(options.watch_poll, c.poll) << c.text;
  }
}

TEST(ProgramOptionsTest, TheReportsExtensionChoosesJsonOrThePage) {
  struct Case {
    const char* text;
    const char* json;
    const char* page;
  };
  // Only the end of the name decides: "r.html.json" is JSON, and "html" without a dot is JSON too.
  // The two kinds fill separate fields, so one of each can stand together in either order, and the
  // name keeps its letter case.
  const Case cases[] = {
      {"--report r.html Dir.hed", "", "r.html"},
      {"--report R.HTM Dir.hed", "", "R.HTM"},
      {"--report out/r.Html --report out/r.json Dir.hed", "out/r.json", "out/r.Html"},
      {"--report r.json --report r.html Dir.hed", "r.json", "r.html"},
      {"--report a.html --report b.html Dir.hed", "", "b.html"},  // the last of a kind
      {"--report r.txt Dir.hed", "r.txt", ""},
      {"--report html Dir.hed", "html", ""},
      {"--report r.html.json Dir.hed", "r.html.json", ""},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    ASSERT_TRUE(ParsesAs(c.text, true, "Dir.hed", &options)) << c.text;
    EXPECT_EQ(options.report, c.json) << c.text;
    EXPECT_EQ(options.report_page, c.page) << c.text;
  }
}

TEST(ProgramOptionsTest, CacheChoiceFromOptionsAndEnvironment) {
  struct Case {
    const char* text;
    const char* variable;
    const char* read_only_variable;
    const char* location;
    bool read_only;
  };
  // The --no-cache row with a read-only variable of "1" expects read_only false: without a cache
  // the variable has no effect on the choice. --no-cache also beats a --cache that follows it, so
  // the later option does not win here.
  const Case cases[] = {
      {"Dir.hed", nullptr, nullptr, "", false},
      {"Dir.hed", "/mnt/cache", nullptr, "/mnt/cache", false},
      {"Dir.hed", "/mnt/cache", "1", "/mnt/cache", true},
      {"Dir.hed", "/mnt/cache", "yes", "/mnt/cache", true},  // the usual true words
      {"Dir.hed", "/mnt/cache", "0", "/mnt/cache", false},
      {"--cache http://ci/c Dir.hed", "/mnt/cache", nullptr, "http://ci/c", false},
      {"--cache-read-only --cache /c Dir.hed", nullptr, nullptr, "/c", true},
      {"--no-cache Dir.hed", "/mnt/cache", "1", "", false},
      {"--no-cache --cache /c Dir.hed", nullptr, nullptr, "", false},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions(c.text, &options, &error)) << c.text;
    const CacheChoice choice = ChooseCache(options, c.variable, c.read_only_variable);
    EXPECT_EQ(choice.location, c.location) << c.text;
    EXPECT_EQ(choice.read_only, c.read_only) << c.text;
  }
}

}  // namespace

namespace {

// An option's value is one whole argument, blanks and all, however the
// platform hands the arguments over: one by one (POSIX's argv) or as the
// one line Windows gives, quoted as typed.
TEST(ProgramOptionsTest, AValueWithBlanksReachesItsOptionWhole) {
  struct Case {
    std::vector<std::string> argv;  // as POSIX hands them over
    const char* line;               // the same as a Windows command line
    const char* cache;
    const char* path;
  };
  // In the third row the line ends its quoted value with two backslashes. Before a quote, Windows
  // reads a pair as one backslash and lets the quote close the value; a single one would escape
  // the quote and draw " x" into the value. The pair that starts the share name is not before a
  // quote and stays two.
  const Case cases[] = {
      {{"--cache", "D:\\sound cache", "Dir.hed"},
       "--cache \"D:\\sound cache\" Dir.hed",
       "D:\\sound cache",
       "Dir.hed"},
      {{"--cache", "/mnt/a b/c  d", "--quiet", "w/Dir.hed"},
       "--cache \"/mnt/a b/c  d\" --quiet w/Dir.hed",
       "/mnt/a b/c  d",
       "w/Dir.hed"},
      {{"--cache", "\\\\nas\\team cache\\", "x"},
       "--cache \"\\\\nas\\team cache\\\\\" x",
       "\\\\nas\\team cache\\",
       "x"},
      {{"--cache", "D:\\\x95\x5C cache", "Dir.hed"},
       "--cache \"D:\\\x95\x5C cache\" Dir.hed",
       "D:\\\x95\x5C cache",
       "Dir.hed"},  // 表, whose second byte is a backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<platform::CommandArgument> arguments;
    std::string rest;
    // Built from the last argument backwards, since each `rest` is the argument plus the rest of
    // the one after it. In the first row that gives "Dir.hed", then "D:\sound cache Dir.hed", then
    // the whole line. The condition tests i before lowering it, so the unsigned index reaches 0
    // without wrapping inside the body.
    for (size_t i = c.argv.size(); i-- > 0;) {
      rest = rest.empty() ? c.argv[i] : c.argv[i] + " " + rest;
      arguments.insert(arguments.begin(), platform::CommandArgument{c.argv[i], rest});
    }
    // Both overloads must give the same cache and path, so a change to one way of cutting
    // arguments shows up against the other.
    for (bool as_line : {false, true}) {
      ProgramOptions options;
      std::string error;
      ASSERT_TRUE(as_line ? ParseProgramOptions(c.line, &options, &error)
                          : ParseProgramOptions(arguments, &options, &error))
          << error;
      EXPECT_EQ(options.cache, c.cache);
      EXPECT_EQ(options.path, c.path);
    }
  }
  // The path keeps its rule: all of the text after the options, quotes and
  // blanks as they came.
  ProgramOptions options;
  std::string error;
  // The two blanks before the path belong to the gap and are dropped, but the one after its
  // closing quote is part of the remaining text and is kept.
  ASSERT_TRUE(ParseProgramOptions("--cache \"a b\"  \"C:\\my dir\\Dir.hed\" ", &options, &error));
  EXPECT_EQ(options.path, "\"C:\\my dir\\Dir.hed\" ");
}

}  // namespace

namespace {

TEST(ProgramOptionsTest, SwitchWords) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  // Null and the empty text both succeed as false. Letter case is ignored, but blanks are not
  // trimmed and short forms are not guessed, so " 1" and "y" are refused.
  const Case cases[] = {
      {nullptr, true, false}, {"", true, false},      {"1", true, true},
      {"true", true, true},   {"YES", true, true},    {"On", true, true},
      {"0", true, false},     {"False", true, false}, {"no", true, false},
      {"OFF", true, false},   {"2", false, false},    {"y", false, false},
      {" 1", false, false},   {"yes ", false, false}, {"enable", false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a parser that returns true without writing
    // the result fails the row.
    bool value = !c.value;
    EXPECT_EQ(ParseSwitchWord(c.text, &value), c.ok) << (c.text ? c.text : "(unset)");
    if (c.ok) {
      EXPECT_EQ(value, c.value) << (c.text ? c.text : "(unset)");
    }
  }
}

}  // namespace

namespace {

TEST(ProgramOptionsTest, ShardTakesKOfNFrom1To1000) {
  struct Case {
    const char* text;
    bool ok;
    int index, count;
    const char* path_or_error;
  };
  // K and N are digits only, around exactly one slash, with 1 <= K <= N <= 1000. Leading zeros
  // pass, so 02/0007 is shard 2 of 7. Signs are refused, even the plus in +1/3, which the usual
  // number functions would accept. Both fields stay 0 when the option is absent, and no accepted
  // value can produce that pair.
  const Case cases[] = {
      {"Dir.hed", true, 0, 0, "Dir.hed"},
      {"--shard 1/3 Dir.hed", true, 1, 3, "Dir.hed"},
      {"--shard 3/3 Dir.hed", true, 3, 3, "Dir.hed"},
      {"--shard 1/1 Dir.hed", true, 1, 1, "Dir.hed"},
      {"--shard 02/0007 Dir.hed", true, 2, 7, "Dir.hed"},
      {"--shard 1000/1000 Dir.hed", true, 1000, 1000, "Dir.hed"},
      {"--shard 0/3 Dir.hed", false, 0, 0, "option --shard: bad value 0/3"},
      {"--shard 4/3 Dir.hed", false, 0, 0, "option --shard: bad value 4/3"},
      {"--shard 2/0 Dir.hed", false, 0, 0, "option --shard: bad value 2/0"},
      {"--shard x Dir.hed", false, 0, 0, "option --shard: bad value x"},
      {"--shard 1/3/2 Dir.hed", false, 0, 0, "option --shard: bad value 1/3/2"},
      {"--shard -1/3 Dir.hed", false, 0, 0, "option --shard: bad value -1/3"},
      {"--shard 1/-3 Dir.hed", false, 0, 0, "option --shard: bad value 1/-3"},
      {"--shard 3 Dir.hed", false, 0, 0, "option --shard: bad value 3"},
      {"--shard /3 Dir.hed", false, 0, 0, "option --shard: bad value /3"},
      {"--shard 1/ Dir.hed", false, 0, 0, "option --shard: bad value 1/"},
      {"--shard +1/3 Dir.hed", false, 0, 0, "option --shard: bad value +1/3"},
      {"--shard 1/1001 Dir.hed", false, 0, 0, "option --shard: bad value 1/1001"},
      {"--shard", false, 0, 0, "option --shard needs a value"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    if (!ParsesAs(c.text, c.ok, c.path_or_error, &options)) continue;
    EXPECT_EQ(options.shard_index, c.index) << c.text;
    EXPECT_EQ(options.shard_count, c.count) << c.text;
  }
}

// A shard stores what it encodes: it needs a cache that is written, and
// takes nothing that only a run or a check does.
TEST(ProgramOptionsTest, ShardNeedsACacheThatIsWritten) {
  struct Case {
    const char* text;
    const char* cache_variable;      // SONBINDER_CACHE; null: unset
    const char* read_only_variable;  // SONBINDER_CACHE_READ_ONLY; null: unset
    const char* refusal;             // empty: none
  };
  const char* no_cache =
      "--shard stores into the encode cache: give --cache LOCATION or set SONBINDER_CACHE";
  const char* read_only =
      "--shard stores into the encode cache, which --cache-read-only or "
      "SONBINDER_CACHE_READ_ONLY makes read-only";
  // The first two rows show that nothing is refused without --shard, even a read-only choice with
  // no cache. The conflict rows all give a writable cache, so only the extra option can cause the
  // refusal. A page report is refused like a JSON one although it is kept in a different field,
  // and --watch is refused as well.
  const Case cases[] = {
      {"Dir.hed", nullptr, nullptr, ""},
      {"--cache-read-only Dir.hed", nullptr, nullptr, ""},
      {"--shard 1/2 --cache c Dir.hed", nullptr, nullptr, ""},
      {"--shard 1/2 Dir.hed", "http://cache/", nullptr, ""},
      {"--shard 1/2 Dir.hed", nullptr, nullptr, no_cache},
      {"--shard 1/2 --no-cache Dir.hed", "http://cache/", nullptr, no_cache},
      {"--shard 1/2 --cache-read-only --cache c Dir.hed", nullptr, nullptr, read_only},
      {"--shard 1/2 --cache c Dir.hed", nullptr, "on", read_only},
      {"--shard 1/2 --cache c Dir.hed", nullptr, "0", ""},
      {"--shard 1/2 --check --cache c Dir.hed", nullptr, nullptr,
       "--shard and --check do not go together"},
      {"--shard 1/2 --audio --cache c Dir.hed", nullptr, nullptr,
       "--shard takes no --audio and no --report"},
      {"--shard 1/2 --report r.json --cache c Dir.hed", nullptr, nullptr,
       "--shard takes no --audio and no --report"},
      {"--shard 1/2 --report r.html --cache c Dir.hed", nullptr, nullptr,
       "--shard takes no --audio and no --report"},
      {"--shard 1/2 --watch --cache c Dir.hed", nullptr, nullptr,
       "--shard and --watch do not go together"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    std::string error;
    // Every one of these lines parses: a conflict is not a syntax error. It is found only
    // afterwards, because whether a cache is there and writable also depends on the environment.
    ASSERT_TRUE(ParseProgramOptions(c.text, &options, &error)) << c.text << ": " << error;
    const CacheChoice cache = ChooseCache(options, c.cache_variable, c.read_only_variable);
    EXPECT_EQ(ShardRefusal(options, cache), c.refusal) << c.text;
  }
}

}  // namespace
