#pragma once

#include <string>
#include <vector>

#include "platform/arguments.h"

// The most encoding threads that --jobs takes.
constexpr int kMostJobs = 256;
// The range of --watch-poll, in milliseconds.
constexpr int kLeastWatchPoll = 10;
constexpr int kMostWatchPoll = 3600000;
// The most shards that --shard K/N splits a project into.
constexpr int kMostShards = 1000;

// What the command line asks for.
struct ProgramOptions {
  bool help = false;             // -h, --help
  bool version = false;          // -V, --version
  bool check = false;            // --check: list every problem, write nothing
  bool verbose = false;          // --verbose: the summary also when standard error is no terminal
  bool quiet = false;            // --quiet: only problem lines and errors
  bool rebuild = false;          // --rebuild: encode every file, write every volume and the table
  int jobs = 0;                  // --jobs N: encoding threads, 1 to kMostJobs; 0: one per processor
  std::string cache;             // --cache LOCATION: the shared encode cache (folder or URL)
  bool cache_read_only = false;  // --cache-read-only: take from the cache, store nothing
  bool no_cache = false;         // --no-cache: no cache, whatever SONBINDER_CACHE says
  bool audio = false;            // --audio: measure every source, list its problems
  std::string report;            // --report FILE.json: what the run or check found, as JSON
  bool watch = false;            // --watch: run again whenever the project changes
  int watch_poll = 0;  // --watch-poll MS: compare the folders every MS ms (implies --watch)
  std::string report_page;       // --report FILE.html: the same as a page (IsReportPagePath)
  int shard_index = 0;           // --shard K/N: K, 1 to N; 0: no shard
  int shard_count = 0;           // N, 1 to kMostShards; 0: a whole run
  std::string path;              // the script path: all of the text after the options
};

// True when --report's value names a page: it ends in ".html" or ".htm",
// in any letter case. Any other name is the JSON report. One of each may
// be given; a second of the same kind replaces the first, as any repeated
// option does.
bool IsReportPagePath(const std::string& path);

// The value of a yes-or-no environment variable: 1, true, yes, on (any
// letter case) are true; 0, false, no, off and the empty text false. False
// for any other text (`*value` untouched); null is unset, false.
bool ParseSwitchWord(const char* text, bool* value);

// The cache a run uses: --no-cache wins; then --cache; then the value of
// SONBINDER_CACHE (`cache_variable`, null when unset). Read-only with
// --cache-read-only or a true SONBINDER_CACHE_READ_ONLY
// (`read_only_variable`, ParseSwitchWord; main refuses other words before
// this is asked). An empty location is no cache.
struct CacheChoice {
  std::string location;
  bool read_only = false;
};
CacheChoice ChooseCache(const ProgramOptions& options, const char* cache_variable,
                        const char* read_only_variable);

// Why --shard cannot run with these options and the cache `cache` that
// they and the environment choose (ChooseCache), as a line without its end;
// empty when it can, or without --shard. A shard stores what it encodes, so
// it needs a cache that is written; it checks, encodes and links nothing
// else, so it takes no --check, --audio or --report.
std::string ShardRefusal(const ProgramOptions& options, const CacheChoice& cache);

// Reads the command line's arguments (platform::ReadCommandArguments).
// Options are whole arguments at its start, matched exactly, and an
// option's value is the whole next argument, blanks and all. The first
// argument that is not an option starts the path, and so does the one
// after "--": the path is that argument's `rest`, the whole text after the
// options, so it is never read halfway and nothing in it is an option. A
// leading argument that begins with '-' and is no option is an error:
// false, with `error` naming it (ASCII, or the argument as it came).
bool ParseProgramOptions(const std::vector<platform::CommandArgument>& arguments,
                         ProgramOptions* options, std::string* error);
// The same for command-line text as Windows hands it over, cut by
// platform::SplitCommandLine.
bool ParseProgramOptions(const std::string& text, ProgramOptions* options, std::string* error);

// The option lines of the usage text.
extern const char kOptionsHelp[];
