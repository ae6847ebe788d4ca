/*
 * Turns the command line into a ProgramOptions and settles which encode cache applies.
 * ParseProgramOptions walks the leading arguments, looks each up in the kOptions table and lets
 * that entry's function check and store the value; what remains becomes the path. Conflicts
 * between options are not its concern: ChooseCache first combines the options with the
 * environment's values, and ShardRefusal then judges the options together with that choice.
 */
#include "app/program_options.h"

#include "base/bounded_number.h"

namespace {

// One option: its names and what it sets. An option that takes a value
// reads it from the next argument.
struct OptionRule {
  const char* long_name;
  const char* short_name;  // null when there is none
  bool takes_value;
  // Sets the option; false when the value is not acceptable.
  bool (*apply)(ProgramOptions* options, const std::string& value);
};

// "K/N": two whole numbers, 1 <= K <= N <= kMostShards, and nothing else.
bool ParseShard(const std::string& value, ProgramOptions* options) {
  // "3/8" splits at index 1 into 3 and 8 and is accepted; "9/8" has two numbers in range but fails
  // on index > count. Both fields are set only after every check, so a refused value leaves the
  // options as they were.
  const size_t slash = value.find('/');
  if (slash == std::string::npos) return false;
  int32_t index = 0;
  int32_t count = 0;
  if (!ParseBoundedNumber(value.substr(0, slash), 1, kMostShards, &index) ||
      !ParseBoundedNumber(value.substr(slash + 1), 1, kMostShards, &count) || index > count) {
    return false;
  }
  options->shard_index = index;
  options->shard_count = count;
  return true;
}

// An apply function without a value returns its own assignment, which is true, so such an option
// cannot be refused. The names must stay distinct, as the lookup takes the first match.
const OptionRule kOptions[] = {
    {"--help", "-h", false, [](ProgramOptions* o, const std::string&) { return o->help = true; }},
    {"--version", "-V", false,
     [](ProgramOptions* o, const std::string&) { return o->version = true; }},
    {"--check", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->check = true; }},
    {"--verbose", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->verbose = true; }},
    {"--quiet", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->quiet = true; }},
    {"--rebuild", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->rebuild = true; }},
    {"--jobs", nullptr, true,
     [](ProgramOptions* o, const std::string& value) {
       int32_t jobs = 0;
       if (!ParseBoundedNumber(value, 1, kMostJobs, &jobs)) return false;
       o->jobs = jobs;
       return true;
     }},
    {"--cache", nullptr, true,
     [](ProgramOptions* o, const std::string& value) {
       // An empty value is stored too, but the false result ends the parsing with an error.
       o->cache = value;
       return !value.empty();
     }},
    {"--cache-read-only", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->cache_read_only = true; }},
    {"--no-cache", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->no_cache = true; }},
    {"--audio", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->audio = true; }},
    {"--report", nullptr, true,
     [](ProgramOptions* o, const std::string& value) {
       (IsReportPagePath(value) ? o->report_page : o->report) = value;
       // The two kinds of report have separate fields, so a JSON file and a page can be asked for
       // in one run, while a second path of the same kind replaces the first. An empty value
       // matches no page suffix, lands in report and is refused here.
       return !value.empty();
     }},
    {"--watch", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->watch = true; }},
    {"--watch-poll", nullptr, true,
     [](ProgramOptions* o, const std::string& value) {
       int32_t milliseconds = 0;
       if (!ParseBoundedNumber(value, kLeastWatchPoll, kMostWatchPoll, &milliseconds)) {
         return false;
       }
       o->watch_poll = milliseconds;
       // Giving an interval turns watching on by itself; --watch need not be given beside it.
       o->watch = true;
       return true;
     }},
    {"--shard", nullptr, true,
     [](ProgramOptions* o, const std::string& value) { return ParseShard(value, o); }},
};

// Compares whole words, so "--check=1" finds nothing and becomes an unknown option. The null test
// must come before the short name is compared, because comparing a std::string with a null pointer
// is undefined. The pointer returned refers to the static table and is not to be freed.
const OptionRule* FindOption(const std::string& arg) {
  for (const OptionRule& rule : kOptions) {
    if (arg == rule.long_name || (rule.short_name != nullptr && arg == rule.short_name)) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

// The limits are typed into this text, not taken from kMostJobs, kMostShards and the watch
// constants, so a changed constant needs its line here changed by hand.
const char kOptionsHelp[] =
    "Options (only before the path; \"--\" ends them):\n"
    "  --check      read the script and every source, list every problem on\n"
    "               standard error, write nothing (exit 0: none, 1: some)\n"
    "  --verbose    print the summary of the run also when standard error is\n"
    "               not a terminal\n"
    "  --quiet      leave out the stage and result lines; problems and errors stay\n"
    "  --rebuild    ignore the timetables (encode every \"ogg\" file again, taking\n"
    "               nothing from a cache) and write every volume and the table,\n"
    "               also those that stand current\n"
    "  --jobs N     encode on N threads at once, 1 to 256 (default: one per\n"
    "               processor; 1: one file after another); the log and the\n"
    "               files written are the same for every N\n"
    "  --cache LOCATION\n"
    "               share encodes through a cache: a folder (a network share\n"
    "               for a studio) or an http:// or https:// URL prefix (a WebDAV\n"
    "               server); same as SONBINDER_CACHE=LOCATION. A file whose\n"
    "               entry is there is not encoded; the log and the files\n"
    "               written are the same; a cache that fails is left off\n"
    "  --cache-read-only\n"
    "               take from the cache, store nothing in it (also\n"
    "               SONBINDER_CACHE_READ_ONLY=1)\n"
    "  --no-cache   use no cache, whatever SONBINDER_CACHE says\n"
    "  --audio      measure every source (loudness, true peak, clipping, DC\n"
    "               offset, silence) against the limits of sonbinder.ini; each\n"
    "               problem is a line (with --check it counts for the exit code)\n"
    "  --report FILE.json\n"
    "               write what the run or check found, file by file, as JSON\n"
    "               (relative to where the program was started)\n"
    "  --report FILE.html\n"
    "               the same as one page to look at in a browser (offline; may\n"
    "               be given beside FILE.json)\n"
    "  --watch      after the run, watch the script, sonbinder.ini and every row's\n"
    "               source folder; once they change and have been quiet for\n"
    "               200 ms (a WAV file still being written is waited for), run\n"
    "               again, after a separator line; the program's own writes\n"
    "               start no run; Ctrl+C ends the watch (exit 3). With --check:\n"
    "               check again on every change\n"
    "  --watch-poll MS\n"
    "               --watch, comparing the folders' file sizes and times every MS\n"
    "               milliseconds (10 to 3600000) instead of the system's change\n"
    "               notifications (for shares that give none)\n"
    "  --shard K/N  check the project, then encode only the K-th of N shares of\n"
    "               the \"ogg\" rows' files (1 <= K <= N <= 1000, split by the\n"
    "               size of their WAV data, the same on every machine) that the\n"
    "               cache does not hold, and store them there; write nothing in\n"
    "               the project. Needs a cache that is written (--cache or\n"
    "               SONBINDER_CACHE); exit 1 when a file is not stored (the link\n"
    "               run, without --shard, encodes it)\n"
    "  -h, --help   print this help\n"
    "  -V, --version\n"
    "               print the version\n";

// For "--jobs 4 my Dir.hed", at passes the option and its value and stops at index 2, where the
// path begins. Options are applied as they are met: when a later one fails, the earlier ones are
// already set in *options, so a caller must not use it after false.
bool ParseProgramOptions(const std::vector<platform::CommandArgument>& arguments,
                         ProgramOptions* options, std::string* error) {
  size_t at = 0;
  // The test for an empty word guards word[0], and such a word ends the options. A lone "-" does
  // enter the loop and is reported as unknown.
  while (at < arguments.size() && !arguments[at].word.empty() && arguments[at].word[0] == '-') {
    const std::string& word = arguments[at++].word;
    // at has already moved past "--", so the path starts with the next argument even if that
    // begins with a dash.
    if (word == "--") break;
    const OptionRule* rule = FindOption(word);
    if (rule == nullptr) {
      *error = "unknown option: " + word;
      return false;
    }
    std::string value;
    if (rule->takes_value) {
      if (at >= arguments.size()) {
        *error = "option " + word + " needs a value";
        return false;
      }
      // The next argument is the value whatever it looks like: "--cache --audio" names a cache
      // location "--audio" and turns no measuring on.
      value = arguments[at++].word;
    }
    if (!rule->apply(options, value)) {
      *error = "option " + word + ": bad value " + value;
      return false;
    }
  }
  // The path comes from rest, not word, so that one with spaces stays whole. No path is no error
  // here, which lets --help stand alone; the caller sees an empty string.
  options->path = at < arguments.size() ? arguments[at].rest : std::string();
  return true;
}

bool ParseProgramOptions(const std::string& text, ProgramOptions* options, std::string* error) {
  return ParseProgramOptions(platform::SplitCommandLine(text), options, error);
}

// Compares the end of the path, ignoring the case of ASCII letters. For "Report.HTM" the last five
// characters, "t.HTM", differ from ".html", then the last four match ".htm". The length test keeps
// the index from running below zero on short paths.
bool IsReportPagePath(const std::string& path) {
  for (const char* suffix : {".html", ".htm"}) {
    const std::string end = suffix;
    if (path.size() < end.size()) continue;
    bool same = true;
    for (size_t i = 0; i < end.size(); ++i) {
      char c = path[path.size() - end.size() + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = same && c == end[i];
    }
    if (same) return true;
  }
  return false;
}

// Reads an on/off word in any ASCII case. Null, as for a variable that is not set, and the empty
// string both mean off. For an unknown word the result is false and *value is left untouched.
bool ParseSwitchWord(const char* text, bool* value) {
  if (text == nullptr) {
    *value = false;
    return true;
  }
  std::string word = text;
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* yes : {"1", "true", "yes", "on"}) {
    if (word == yes) {
      *value = true;
      return true;
    }
  }
  for (const char* no : {"", "0", "false", "no", "off"}) {
    if (word == no) {
      *value = false;
      return true;
    }
  }
  return false;
}

// The command line wins over the environment: --no-cache gives the default choice at once, and
// --cache hides the variable. Read-only differs, as either source can switch it on and neither can
// switch it off.
CacheChoice ChooseCache(const ProgramOptions& options, const char* cache_variable,
                        const char* read_only_variable) {
  CacheChoice choice;
  if (options.no_cache) return choice;
  if (!options.cache.empty()) {
    choice.location = options.cache;
  } else if (cache_variable != nullptr) {
    choice.location = cache_variable;
  }
  bool read_only_variable_set = false;
  // An unknown word counts as not set, and no error is reported from here.
  if (!ParseSwitchWord(read_only_variable, &read_only_variable_set)) read_only_variable_set = false;
  choice.read_only = options.cache_read_only || read_only_variable_set;
  return choice;
}

// Returns the first reason why --shard cannot run, or an empty string when nothing stands against
// it. A shard_count of 0 means that no shard was asked for, since ParseShard accepts only counts
// from 1.
std::string ShardRefusal(const ProgramOptions& options, const CacheChoice& cache) {
  if (options.shard_count == 0) return "";
  if (options.check) return "--shard and --check do not go together";
  if (options.audio || !options.report.empty() || !options.report_page.empty()) {
    return "--shard takes no --audio and no --report";
  }
  if (options.watch) return "--shard and --watch do not go together";
  // Tests the combined choice, not options.cache: a location from the environment is enough, and
  // --no-cache leads to this refusal even beside --cache.
  if (cache.location.empty()) {
    return "--shard stores into the encode cache: give --cache LOCATION or set SONBINDER_CACHE";
  }
  if (cache.read_only) {
    return "--shard stores into the encode cache, which --cache-read-only or "
           "SONBINDER_CACHE_READ_ONLY makes read-only";
  }
  return "";
}
