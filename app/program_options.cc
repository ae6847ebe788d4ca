#include "app/program_options.h"

namespace {

// One option: its names and what it sets. An option that takes a value
// reads it from the next argument.
struct OptionSpec {
  const char* long_name;
  const char* short_name;  // null when there is none
  bool takes_value;
  // Sets the option; false when the value is not acceptable.
  bool (*apply)(ProgramOptions* options, const std::string& value);
};

const OptionSpec kOptions[] = {
    {"--help", "-h", false, [](ProgramOptions* o, const std::string&) { return o->help = true; }},
    {"--version", "-V", false,
     [](ProgramOptions* o, const std::string&) { return o->version = true; }},
    {"--check", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->check = true; }},
    {"--verbose", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->verbose = true; }},
    {"--quiet", nullptr, false,
     [](ProgramOptions* o, const std::string&) { return o->quiet = true; }},
};

const OptionSpec* FindOption(const std::string& arg) {
  for (const OptionSpec& spec : kOptions) {
    if (arg == spec.long_name || (spec.short_name != nullptr && arg == spec.short_name)) {
      return &spec;
    }
  }
  return nullptr;
}

}  // namespace

const char kOptionsHelp[] =
    "Options (only before the path; \"--\" ends them):\n"
    "  --check      read the script and every source, list every problem on\n"
    "               standard error, write nothing (exit 0: none, 1: some)\n"
    "  --verbose    print the summary of the run also when standard error is\n"
    "               not a terminal\n"
    "  --quiet      leave out the stage and result lines; problems and errors stay\n"
    "  -h, --help   print this help\n"
    "  -V, --version\n"
    "               print the version\n";

bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions* options,
                         std::string* error) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.empty() || arg[0] != '-') break;
    const OptionSpec* spec = FindOption(arg);
    if (spec == nullptr) {
      *error = "unknown option: " + arg;
      return false;
    }
    std::string value;
    if (spec->takes_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!spec->apply(options, value)) {
      *error = "option " + arg + ": bad value " + value;
      return false;
    }
  }
  options->path.clear();
  for (size_t k = i; k < args.size(); ++k) {
    if (k > i) options->path += ' ';
    options->path += args[k];
  }
  return true;
}
