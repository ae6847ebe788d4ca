// sonbinder-inspect extract VOLUME -o FOLDER [--link N|N-M]
#include <set>
#include <string>
#include <vector>

#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "inspect/entry_data.h"
#include "inspect/extract_names.h"
#include "inspect/link_range.h"
#include "inspect/qpk_volume_set.h"
#include "platform/console.h"
#include "platform/file_system.h"

const char kExtractHelp[] =
    "usage: sonbinder-inspect extract VOLUME -o FOLDER [--link N | --link N-M]\n"
    "\n"
    "Writes the entries of the set that VOLUME belongs to into FOLDER (made when it\n"
    "is missing) under their stored names, with their file times, as new files:\n"
    "no file in FOLDER is replaced or written through a link. A name that repeats\n"
    "(files of several folders may share one), or that FOLDER holds already (as\n"
    "the system compares names), is numbered: \"a.wav\", \"a (2).wav\", ... in volume\n"
    "and entry order. A stored name that would leave FOLDER (with a separator,\n"
    "\"..\", a drive colon or control bytes) is refused.\n"
    "\n"
    "  -o FOLDER      where the files go\n"
    "  --link N       only link number N; --link N-M: link numbers N to M\n"
    "\n"
    "Exit code 0; 1 when an entry could not be extracted or a volume is damaged\n"
    "(every readable entry is still extracted).\n";

namespace {

// What the command line gives, with both paths in CP932. `range` counts only when `some` is set,
// which tells that --link was given.
struct ExtractOptions {
  std::string volume;
  std::string folder;
  LinkRange range;
  bool some = false;
};

// Fills `*o` and answers kExitOk, or answers another exit code after the message is printed. Bare
// arguments are collected and counted after the loop, so the volume may stand before or after the
// options.
int ParseOptions(const std::vector<std::string>& args, ExtractOptions* o) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--link") {
      if (i + 1 >= args.size()) return UsageError("extract", a + " needs a value");
      // The value is taken as it stands, even when it begins with '-', and the loop steps over it.
      const std::string& value = args[++i];
      if (a == "-o") {
        if (!o->folder.empty()) return UsageError("extract", "give -o once");
        if (!ArgumentPath(value, &o->folder)) return kExitProblems;
        // An empty folder must stop here: elsewhere an empty `folder` means that -o was not given,
        // and RunExtract takes the last character of the path.
        if (o->folder.empty()) return UsageError("extract", "-o needs a folder");
      } else {
        if (o->some) return UsageError("extract", "give --link once");
        if (!ParseLinkRange(value, &o->range)) {
          return UsageError("extract",
                            "--link takes N or N-M with 1 <= N <= M <= 65535, not " + value);
        }
        o->some = true;
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("extract", "unknown option " + a);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 1) return UsageError("extract", "give one volume");
  if (o->folder.empty()) return UsageError("extract", "give the target folder with -o FOLDER");
  // Converted only after the usage checks, so that a missing -o is reported as such even when the
  // volume's path has no CP932 form.
  if (!ArgumentPath(paths[0], &o->volume)) return kExitProblems;
  return kExitOk;
}

// Writes one entry with its time into a new file in the folder `prefix`,
// its path in `*path`; false after adding a problem.
bool WriteEntry(QpkVolumeFile& v, const QpkStoredEntry& e, const std::string& prefix,
                std::set<std::string>* taken, std::string* path,
                std::vector<std::string>* problems) {
  platform::FileHandle out = platform::kInvalidFile;
  // On failure `path` still names the file that was tried, and the message shows it.
  if (!CreateExtractedFile(prefix, e.name, taken, path, &out)) {
    problems->push_back(DisplayText(*path) +
                        ": cannot be created: " + DisplayText(platform::LastSystemErrorText()));
    return false;
  }
  const std::string shown = DisplayText(*path);
  bool written = true;
  const bool read = ForEachDataPiece(v, e, [&](const unsigned char* data, uint32_t size) {
    written = platform::WriteFile(out, data, size);
    return written;
  });
  // The time is set after the last write, which would change it again, and before the handle it
  // needs is closed.
  const bool timed = read && written && platform::SetFileWriteTime(out, e.write_time);
  platform::CloseFile(out);
  if (!read) {
    problems->push_back(v.display + Format(": entry %d's data cannot be read", e.index));
  } else if (!written) {
    problems->push_back(shown +
                        ": cannot be written: " + DisplayText(platform::LastSystemErrorText()));
  } else if (!timed) {
    problems->push_back(shown + ": its file time cannot be set");
  }
  return read && written && timed;
}

}  // namespace

int RunExtract(const std::vector<std::string>& args) {
  // Help comes before parsing, so it is given even when the other arguments are wrong.
  if (WantsHelp(args)) {
    platform::WriteStdout(kExtractHelp);
    return kExitOk;
  }
  ExtractOptions o;
  if (int code = ParseOptions(args, &o); code != kExitOk) return code;

  QpkVolumeSet set;
  std::vector<std::string> problems;
  // Opening can succeed and still leave entries in `problems`; those are printed at the end, after
  // the readable entries have been extracted.
  if (!OpenQpkVolumeSet(o.volume, &set, &problems)) {
    PrintProblems(problems);
    return kExitProblems;
  }
  platform::MakeFolder(o.folder.c_str());  // it may exist already
  // This one check covers a folder that stood before and one just made, so the result of
  // MakeFolder is not needed.
  if (!platform::IsFolder(o.folder.c_str())) {
    PrintProblems(problems);
    PrintError(DisplayText(o.folder) + ": is no folder and cannot be made one");
    return kExitProblems;
  }
  const char last = o.folder.back();
  const std::string prefix = last == '/' || last == '\\' ? o.folder : o.folder + "/";

  // Kept across all volumes, so that a name in volume B that repeats one from volume A is numbered
  // too.
  std::set<std::string> taken;
  size_t count = 0;
  uint64_t bytes = 0;
  for (QpkVolumeFile& v : set.volumes) {
    for (const QpkStoredEntry& e : v.entries) {
      // Without --link every link number passes, 0 included; with it, an entry with link number 0
      // is left out.
      if (o.some && (e.link == 0 || !o.range.Contains(e.link))) continue;
      if (!e.readable) continue;  // its damage is among the problems
      // Must come before WriteEntry, because the stored name is put behind the folder's path as it
      // stands.
      if (!IsSafeFileName(e.name)) {
        problems.push_back(v.display + Format(": entry %d (link %d): the stored name \"%s\" would "
                                              "leave the target folder; not extracted",
                                              e.index, e.link, DisplayText(e.name).c_str()));
        continue;
      }
      std::string path;
      // The problem is already noted, and the entries that follow are still tried.
      if (!WriteEntry(v, e, prefix, &taken, &path, &problems)) continue;
      // A line appears only for a file that is complete with its time, so the lines agree with the
      // totals below.
      platform::WriteStdout(Format("link %5d  %c %5d  %s\n", e.link, VolumeLetter(v.volume),
                                   e.index, DisplayText(path).c_str()));
      ++count;
      bytes += e.data_size;
    }
  }
  // With other problems in the list, the wanted entry may be among the damaged ones, so its
  // absence is claimed only when there are none.
  if (o.some && count == 0 && problems.empty()) {
    problems.push_back(
        Format("no link number from %d to %d is in the set", o.range.first, o.range.last));
  }
  platform::WriteStdout(Format("%zu files, %llu bytes written into %s\n", count,
                               static_cast<unsigned long long>(bytes),
                               DisplayText(o.folder).c_str()));
  PrintProblems(problems);
  // The list covers the whole set, so damage outside the range of --link also makes the exit code
  // 1.
  return problems.empty() ? kExitOk : kExitProblems;
}
