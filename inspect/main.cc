// sonbinder-inspect: reads back what sonbinder writes.
#include <string>
#include <vector>

#include "inspect/command.h"
#include "inspect/command_support.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/notice.h"

namespace {

const Subcommand kSubcommands[] = {
    {"list", "list [--json] VOLUME         the volumes of a set and their entries", kListHelp,
     RunList},
    {"extract", "extract VOLUME -o FOLDER    write the entries back out as files", kExtractHelp,
     RunExtract},
    {"verify", "verify [--script Dir.hed] VOLUME   check a set, and against its sources",
     kVerifyHelp, RunVerify},
    {"table", "table FILE                  a .wai or .bgi table as XXI text", kTableHelp, RunTable},
    {"timetable", "timetable PATH              a timetable.dat and what is stale in it",
     kTimetableHelp, RunTimetable},
    {"cache", "cache stats|verify|trim LOCATION   look after a shared encode cache folder",
     kCacheHelp, RunCache},
};

std::string OverallHelp() {
  std::string text =
      "usage: sonbinder-inspect COMMAND ARGUMENTS...\n"
      "\n"
      "Reads back what sonbinder writes: QPK volumes, .wai and .bgi tables and\n"
      "timetable.dat files, and looks after a shared encode cache folder.\n"
      "\n";
  for (const Subcommand& c : kSubcommands) text += std::string("  ") + c.summary + "\n";
  text += "\n`sonbinder-inspect COMMAND --help` describes each command.\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not hand its
  // descriptor to a file the command writes.
  platform::EnsureStandardStreams();
  // The link script's reader shows its messages as the program does; here
  // they must not wait for a key.
  platform::SetNoticesUnattended();
  std::vector<std::string> args = platform::ReadArgumentList(argc, argv);
  if (args.empty()) {
    platform::WriteStderr(OverallHelp());
    return kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help" ||
      (args.empty() && platform::IsSystemHelpRequest(command))) {
    platform::WriteStdout(OverallHelp());
    return kExitOk;
  }
  for (const Subcommand& c : kSubcommands) {
    if (command == c.name) return c.run(args);
  }
  PrintError("unknown command " + command + " (see: sonbinder-inspect --help)");
  return kExitUsage;
}
