// The program entry: leading options, each a whole argument, then the path
// of the link script (the whole text after the options).
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program_options.h"
#include "app/version.h"
#include "base/error_report.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/file_size_limit.h"
#include "platform/library.h"
#include "platform/text_encoding.h"
#include "platform/threads.h"
#include "ui/script_choice.h"

namespace {

const char kUsage[] = "usage: sonbinder [options] path/to/Dir.hed\n";

// SONBINDER_CACHE as the program's CP932 text. ASCII (a URL, most paths,
// a UNC path) is the same in every code page; other text is the system's
// and converted like a name it gave. Null when unset or not convertible
// (told on standard error).
const char* CacheVariable() {
  static std::string converted;
  const char* value = std::getenv("SONBINDER_CACHE");
  if (value == nullptr) return nullptr;
  const std::string text = value;
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return value;
  if (!platform::SystemTextToCp932(text, &converted)) {
    platform::WriteStderr("sonbinder: SONBINDER_CACHE has no Shift_JIS form; no cache is used\n");
    return nullptr;
  }
  return converted.c_str();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can load a DLL by name: the project folder, which is
  // the current one, never supplies one.
  platform::RestrictLibrarySearch();
  // Before any file is opened: a closed standard stream must not hand its
  // descriptor to the lock file, which would then take the log.
  platform::EnsureStandardStreams();
  // A write past `ulimit -f` is a failed write that the run reports and
  // cleans up after, not the end of the program.
  platform::FailWritesPastFileSizeLimit();
  std::vector<platform::CommandArgument> arguments;
  std::string shown;
  if (platform::ReadCommandArguments(argc, argv, &arguments, &shown) ==
      platform::ArgumentsResult::kUnconvertible) {
    ErrorBox("[%s]パスをShift_JISに変換できません", shown.c_str());
    return kExitCannotStart;
  }
  const std::string text = arguments.empty() ? std::string() : arguments.front().rest;
  ProgramOptions options;
  std::string error;
  if (!ParseProgramOptions(arguments, &options, &error)) {
    platform::WriteStderr("sonbinder: " + platform::Cp932ToUtf8ForDisplay(error) + "\n" + kUsage);
    return kExitCannotStart;
  }
  if (options.help || platform::IsSystemHelpRequest(text)) {
    platform::WriteStdout(std::string(kUsage) + "\n" + kOptionsHelp + kHelpText);
    return kExitSuccess;
  }
  if (options.version) {
    platform::WriteStdout(std::string("sonbinder ") + kVersion + "\n");
    return kExitSuccess;
  }
  // The window program asks for a script when it was given none, and
  // takes a folder's "Dir.hed".
  if (!ChooseScriptPath(&options.path)) {
    platform::WriteStderr(kUsage);
    return kExitCannotStart;
  }

  // A switch that says neither yes nor no is refused like a bad option.
  const char* read_only_variable = std::getenv("SONBINDER_CACHE_READ_ONLY");
  bool read_only = false;
  if (!ParseSwitchWord(read_only_variable, &read_only)) {
    platform::WriteStderr("sonbinder: SONBINDER_CACHE_READ_ONLY=" +
                          platform::EscapeControlBytes(read_only_variable, false) +
                          ": not a yes or no (1, true, yes, on; 0, false, no, off, empty)\n");
    return kExitCannotStart;
  }
  CacheChoice cache = ChooseCache(options, CacheVariable(), read_only_variable);
  // Before anything is read or written.
  const std::string shard_refused = ShardRefusal(options, cache);
  if (!shard_refused.empty()) {
    platform::WriteStderr("sonbinder: " + shard_refused + "\n");
    return kExitCannotStart;
  }
  int code;
  {
    CApp app;
    // The summary by default only where someone watches: a terminal.
    app.SetReporting(options.quiet,
                     options.verbose || (!options.quiet && platform::StderrIsTerminal()),
                     options.verbose);
    app.SetEncodingThreads(options.jobs > 0 ? options.jobs : platform::ProcessorCount());
    app.SetRebuild(options.rebuild);
    app.SetCache(cache.location, cache.read_only);
    app.SetAudio(options.audio, options.report, options.report_page);
    app.SetWatch(options.watch, options.watch_poll);
    app.SetShard(options.shard_index, options.shard_count);
    if (!app.Init(CString(options.path.c_str()))) {
      code = kExitCannotStart;
    } else {
      code = ExitCodeOf(options.check ? app.Check() : app.Run());
    }
  }
  return code;
}
