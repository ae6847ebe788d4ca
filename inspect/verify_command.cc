// sonbinder-inspect verify [--script Dir.hed] VOLUME
#include <string>
#include <vector>

#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "inspect/qpk_volume_set.h"
#include "inspect/script_check.h"
#include "platform/console.h"

// Opens the whole volume set around one volume and reports what does not hold. OpenQpkVolumeSet
// and, when a script is given, CheckSetAgainstScript append to one list of differences. That list
// decides everything at the end: empty, it gives a summary line and exit code 0; otherwise its
// lines are printed with their count and the exit code is 1.
const char kVerifyHelp[] =
    "usage: sonbinder-inspect verify [--script Dir.hed] VOLUME\n"
    "\n"
    "Checks the structure of every volume of the set that VOLUME belongs to: the\n"
    "footer, the pointer table and its fill, every entry header, name and fill, that\n"
    "the entries follow each other inside the file, and that the link map is the same\n"
    "in every volume and names every entry exactly once.\n"
    "\n"
    "  --script Dir.hed   also checks the set against the sources that the link\n"
    "                     script names: every file the script would register is in\n"
    "                     the set under its link number and volume, with identical\n"
    "                     name, bytes and file time, and nothing else is; and the\n"
    "                     Ogg file of an \"ogg\" row is current by its folder's\n"
    "                     timetable (its WAV file unchanged, the row's ratio).\n"
    "\n"
    "Exit code 0 when all of it holds; 1 with one line per difference.\n";

int RunVerify(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    platform::WriteStdout(kVerifyHelp);
    return kExitOk;
  }
  std::string script;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--script") {
      if (i + 1 >= args.size()) return UsageError("verify", "--script needs the link script");
      // An empty `script` stands for "not given" throughout this function, which is why an empty
      // path is refused below.
      if (!script.empty()) return UsageError("verify", "give --script once");
      if (!ArgumentPath(args[++i], &script)) return kExitProblems;
      if (script.empty()) return UsageError("verify", "--script needs the link script");
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("verify", "unknown option " + a);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 1) return UsageError("verify", "give one volume");
  std::string path;
  if (!ArgumentPath(paths[0], &path)) return kExitProblems;

  QpkVolumeSet set;
  std::vector<std::string> differences;
  const bool opened = OpenQpkVolumeSet(path, &set, &differences);
  size_t checked = 0;
  // Has to come after the set is opened: the script check changes the current folder, and a
  // relative VOLUME path would then lead elsewhere. Differences already found in an opened set do
  // not hold the script check back.
  if (opened && !script.empty()) CheckSetAgainstScript(script, &set, &differences, &checked);

  std::string out;
  for (const std::string& line : differences) out += line + "\n";
  size_t entries = 0;
  for (const QpkVolumeFile& v : set.volumes) entries += v.entries.size();
  if (differences.empty()) {
    out += Format("%zu volumes, %zu entries, highest link number %d: the structure holds",
                  set.volumes.size(), entries, set.highest_link);
    if (!script.empty()) {
      // "All" is justified here because the script check either counts a file in `checked` or adds
      // a difference, and an early stop adds one as well. With no differences, `checked` is
      // therefore the number of files the script registers.
      out += Format("; all %zu files of %s are in the set, identical", checked,
                    DisplayText(script).c_str());
    }
    out += "\n";
  } else {
    out += Format("%zu difference%s\n", differences.size(), differences.size() == 1 ? "" : "s");
  }
  platform::WriteStdout(out);
  return differences.empty() ? kExitOk : kExitProblems;
}
