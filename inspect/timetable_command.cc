// sonbinder-inspect timetable PATH
#include <map>
#include <string>
#include <vector>

#include "inspect/byte_source.h"
#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "script/ogg_name.h"
#include "timetable/timetable.h"

// Reads a timetable into a list of records in file order, then compares each with the files on
// disk. The folder of the timetable is where the Ogg files are looked for, and the folder above it
// is where the WAV files are. A map from name to the offset of its last record separates the
// records in force from replaced ones, and also shows which WAV files have no record. The listing
// is built as one string and printed before the problems, which alone decide the exit code.
const char kTimetableHelp[] =
    "usage: sonbinder-inspect timetable PATH\n"
    "\n"
    "Lists the records of a timetable.dat (PATH is the file, or the \"ogg\" folder\n"
    "that holds it): WAV file name, the file time it had when it was encoded (UTC)\n"
    "and the compression ratio it was encoded with. Each record is held against\n"
    "the WAV files of the folder above and its Ogg file beside the timetable:\n"
    "  current   the WAV file has the recorded time and its Ogg file is there\n"
    "  stale     the WAV file changed or is gone, or its Ogg file is missing:\n"
    "            the next run encodes it again (when the file is still there)\n"
    "WAV files without a record are listed as not encoded yet. The ratio is not\n"
    "checked: a run also encodes again when its script row's ratio changed.\n"
    "\n"
    "Exit code 0; 1 when the timetable cannot be read or its last record is cut\n"
    "short.\n";

namespace {

// Offsets into the timetable are int32_t, so this is the largest size that the cast in
// RunTimetable can hold.
constexpr uint64_t kMaxTimetableBytes = 0x7FFFFFFF;

// Tests a single byte without knowing its place in a character; FolderOf steps over two-byte
// characters before it asks.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder part of a CP932 path, with its separator; empty for none.
std::string FolderOf(const std::string& path) {
  // `cut` is the length of the folder part and stays 0 when there is no separator. The second byte
  // of a CP932 character can be 0x5C, the code of the backslash, so both bytes of such a character
  // are skipped; otherwise a name could be cut in its middle.
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(path[i]))) {
      ++i;
    } else if (IsSeparator(path[i])) {
      cut = i + 1;
    }
  }
  return path.substr(0, cut);
}

// The folder above `folder` (which is empty or ends in a separator).
std::string ParentOf(const std::string& folder) {
  // These spellings mean the current folder and have no name to strip, so the parent has to be
  // written as "../". For "snd/ogg/" the code below drops the last separator and cuts "snd/ogg"
  // back to "snd/"; "ogg/" gives an empty string, which is the current folder.
  if (folder.empty() || folder == "./" || folder == ".\\") return "../";
  std::string without = folder.substr(0, folder.size() - 1);
  const std::string parent = FolderOf(without);
  return parent;
}

bool FileExists(const std::string& path) {
  FileByteSource file;
  return file.Open(path.c_str());
}

// `offset` is where the record begins in the timetable. It tells records of the same name apart,
// as no two begin at the same byte.
struct Record {
  int32_t offset;
  std::string name;
  TimetableEntry entry;
};

}  // namespace

int RunTimetable(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    platform::WriteStdout(kTimetableHelp);
    return kExitOk;
  }
  std::vector<std::string> paths;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '-') return UsageError("timetable", "unknown option " + a);
    paths.push_back(a);
  }
  if (paths.size() != 1) return UsageError("timetable", "give one timetable.dat or its folder");
  std::string path;
  if (!ArgumentPath(paths[0], &path)) return kExitProblems;
  if (platform::IsFolder(path.c_str())) {
    if (!IsSeparator(path.back())) path += '/';
    path += "timetable.dat";
  }
  // Both folders come from the completed path, so a folder argument and a file argument lead to
  // the same result: "snd/ogg" has become "snd/ogg/timetable.dat" by now, which gives "snd/ogg/"
  // and "snd/".
  const std::string ogg_folder = FolderOf(path);
  const std::string wav_folder = ParentOf(ogg_folder);
  const std::string shown = DisplayText(path);

  std::vector<unsigned char> bytes;
  std::string error;
  if (!LoadWholeFile(path.c_str(), kMaxTimetableBytes, &bytes, &error)) {
    PrintError(shown + ": " + error);
    return kExitProblems;
  }
  std::vector<Record> records;
  std::vector<std::string> problems;
  const int32_t size = static_cast<int32_t>(bytes.size());
  // The record loop does not run for such a file, but the command goes on and lists the WAV files
  // as not encoded yet.
  if (size < timetable_file::kFirstRecord) {
    problems.push_back(shown +
                       Format(": byte 0: %d bytes are too short for the 4 leading bytes", size));
  }
  for (int32_t at = timetable_file::kFirstRecord; at < size;) {
    Record r;
    CString name;
    const int32_t next = timetable_file::ReadRecord(bytes.data(), size, at, &name, &r.entry);
    // Without a complete record there is no offset to go on from, so reading ends here; the
    // records before it are kept and listed.
    if (next < 0) {
      problems.push_back(shown + Format(": byte %d: the last record is cut short by the end of "
                                        "the file; the program drops it",
                                        at));
      break;
    }
    r.offset = at;
    r.name = name.GetText();
    records.push_back(r);
    at = next;
  }

  // The last record of a name is the one a run uses.
  std::map<std::string, int32_t> last_of;
  // Later records overwrite earlier ones. With "a.wav" at bytes 4 and 40 the map holds 40, and the
  // record at 4 is listed as replaced.
  for (const Record& r : records) last_of[r.name] = r.offset;
  const platform::FolderListing wavs = platform::ListFolder((wav_folder + "*.wav").c_str());

  std::string out = shown + Format(": %zu records; the WAV files are in %s\n", records.size(),
                                   DisplayText(wav_folder.empty() ? "./" : wav_folder).c_str());
  size_t current = 0;
  size_t stale = 0;
  for (const Record& r : records) {
    const uint64_t time = r.entry.write_time;
    std::string state;
    if (last_of[r.name] != r.offset) {
      state = Format("replaced by the record at byte %d", last_of[r.name]);
    } else {
      FileByteSource wav;
      uint64_t now = 0;
      CString ogg;
      OggNameOf(r.name.c_str(), &ogg);
      const std::string ogg_name = ogg.GetText();
      // The tests run in order and the first that fails gives the reason, so a missing Ogg file is
      // reported only when the WAV file is unchanged.
      if (!wav.Open((wav_folder + r.name).c_str())) {
        state = "stale: the WAV file is gone";
      } else if (!wav.GetWriteTime(&now) || now != time) {
        state = "stale: the WAV file has changed since (" + FileTimeText(now) + ")";
      } else if (!FileExists(ogg_folder + ogg_name)) {
        state = "stale: its Ogg file " + DisplayText(ogg_name) + " is missing";
      } else {
        state = "current";
      }
      // Replaced records do not get here, so the two totals can add up to less than the number of
      // records.
      ++(state == "current" ? current : stale);
    }
    out += Format("  %-24s %-28s ratio %3d  %s\n", DisplayText(r.name).c_str(),
                  FileTimeText(time).c_str(), r.entry.ratio, state.c_str());
  }
  size_t unrecorded = 0;
  for (const std::string& name : wavs.names) {
    if (last_of.count(name) != 0) continue;
    out += Format("  %-24s %-28s            not encoded yet\n", DisplayText(name).c_str(), "-");
    ++unrecorded;
  }
  out += Format("%zu current, %zu stale; %zu WAV files without a record\n", current, stale,
                unrecorded);
  platform::WriteStdout(out);
  for (const std::string& name : wavs.unconvertible) {
    problems.push_back(DisplayText(wav_folder) + platform::EscapeControlBytes(name, false) +
                       ": has no Shift_JIS name; a run stops at it");
  }
  PrintProblems(problems);
  // Stale records and WAV files without a record leave the exit code at 0; a WAV file name without
  // a Shift_JIS form makes it 1.
  return problems.empty() ? kExitOk : kExitProblems;
}
