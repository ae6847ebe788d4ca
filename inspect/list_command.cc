// sonbinder-inspect list [--json] VOLUME
#include <string>
#include <vector>

#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "inspect/qpk_volume_set.h"
#include "platform/console.h"

const char kListHelp[] =
    "usage: sonbinder-inspect list [--json] VOLUME\n"
    "\n"
    "Lists every volume of the set that VOLUME belongs to (its siblings are found by\n"
    "the letter before \".qpk\": soundWA.qpk, soundWB.qpk, ...) with its entries: link\n"
    "number, volume letter, index in the volume, first sector, size in bytes, file\n"
    "time (UTC) and stored name. A summary line ends the list.\n"
    "\n"
    "  --json   the same as one JSON object, for scripts\n"
    "\n"
    "Exit code 0; 1 when a volume is damaged (what could be read is listed, the\n"
    "damage goes to standard error; `verify` checks everything).\n";

namespace {

// `entries` counts damaged entries too, while `data_bytes` leaves them out. `volume_bytes` is the
// sum of whole file sizes, so it also covers tables, headers and fill.
struct Totals {
  size_t entries = 0;
  uint64_t data_bytes = 0;
  uint64_t volume_bytes = 0;
};

Totals Count(const QpkVolumeSet& set) {
  Totals t;
  for (const QpkVolumeFile& v : set.volumes) {
    t.volume_bytes += v.file_size;
    t.entries += v.entries.size();
    // The size of a damaged entry is not to be relied on, so it adds 0.
    for (const QpkStoredEntry& e : v.entries) t.data_bytes += e.readable ? e.data_size : 0;
  }
  return t;
}

// Damaged entries keep their row, so the index column runs on as in the pointer table.
std::string TextListing(const QpkVolumeSet& set) {
  std::string out;
  for (const QpkVolumeFile& v : set.volumes) {
    // The casts match %llu on platforms where uint64_t is unsigned long.
    out += Format("%s: volume %c, %zu entries, %llu bytes\n", v.display.c_str(),
                  VolumeLetter(v.volume), v.entries.size(),
                  static_cast<unsigned long long>(v.file_size));
    out += "   link vol index   sector        size  time                          name\n";
    for (const QpkStoredEntry& e : v.entries) {
      // Link 0 means that the link map names no such entry; "-" keeps it from looking like a real
      // number.
      const std::string link = e.link != 0 ? std::to_string(e.link) : "-";
      // The sector comes from the entry's offset, not from its header, so it can still be shown
      // when the size, time and name cannot.
      if (!e.readable) {
        out += Format("%7s   %c %5d %8u  (damaged)\n", link.c_str(), VolumeLetter(v.volume),
                      e.index, e.Sector());
        continue;
      }
      out += Format("%7s   %c %5d %8u %11u  %-28s  %s\n", link.c_str(), VolumeLetter(v.volume),
                    e.index, e.Sector(), e.data_size, FileTimeText(e.write_time).c_str(),
                    DisplayText(e.name).c_str());
    }
  }
  const Totals t = Count(set);
  out += Format(
      "%zu volumes, %zu entries, highest link number %d, %llu bytes of data in %llu "
      "bytes of volumes\n",
      set.volumes.size(), t.entries, set.highest_link,
      static_cast<unsigned long long>(t.data_bytes),
      static_cast<unsigned long long>(t.volume_bytes));
  return out;
}

// The loop variable must be unsigned: a plain char holding 0x95 may be negative and would print as
// "ffffff95" instead of "95".
std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) out += Format("%02x", b);
  return out;
}

// Builds the JSON by hand, with the separator written before an element and not after it, so no
// comma is left at the end of an array. Unlike the text listing, an entry without a link number
// shows 0 here.
std::string JsonListing(const QpkVolumeSet& set) {
  std::string out = "{\n  \"volumes\": [";
  for (size_t i = 0; i < set.volumes.size(); ++i) {
    const QpkVolumeFile& v = set.volumes[i];
    out += i == 0 ? "\n" : ",\n";
    out += Format(
        "    {\"file\": %s, \"volume\": %d, \"letter\": \"%c\", \"bytes\": %llu, "
        "\"entries\": [",
        JsonString(v.display).c_str(), v.volume, VolumeLetter(v.volume),
        static_cast<unsigned long long>(v.file_size));
    for (size_t k = 0; k < v.entries.size(); ++k) {
      const QpkStoredEntry& e = v.entries[k];
      out += k == 0 ? "\n" : ",\n";
      // The object stays open here; both branches below must close it with their own brace.
      out += Format("      {\"link\": %d, \"volume\": \"%c\", \"index\": %d, \"sector\": %u",
                    e.link, VolumeLetter(v.volume), e.index, e.Sector());
      if (e.readable) {
        // The hex form gives the stored name byte for byte, and file_time the unformatted 64-bit
        // value, beside their readable forms.
        out += Format(
            ", \"name\": %s, \"name_cp932_hex\": \"%s\", \"size\": %u, \"time\": \"%s\", "
            "\"file_time\": %llu}",
            JsonString(DisplayText(e.name)).c_str(), Hex(e.name).c_str(), e.data_size,
            FileTimeText(e.write_time).c_str(), static_cast<unsigned long long>(e.write_time));
      } else {
        out += ", \"damaged\": true}";
      }
    }
    // An empty volume closes on the same line as `"entries": []}`.
    out += v.entries.empty() ? "]}" : "\n    ]}";
  }
  const Totals t = Count(set);
  out += Format(
      "\n  ],\n  \"summary\": {\"volumes\": %zu, \"entries\": %zu, \"highest_link\": %d, "
      "\"data_bytes\": %llu, \"volume_bytes\": %llu}\n}\n",
      set.volumes.size(), t.entries, set.highest_link,
      static_cast<unsigned long long>(t.data_bytes),
      static_cast<unsigned long long>(t.volume_bytes));
  return out;
}

}  // namespace

int RunList(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    platform::WriteStdout(kListHelp);
    return kExitOk;
  }
  bool json = false;
  std::vector<std::string> paths;
  for (const std::string& a : args) {
    if (a == "--json") {
      // A volume whose name begins with '-' has to be given with a folder, such as "./-x.qpk". An
      // empty argument counts as a path.
      json = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("list", "unknown option " + a);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 1) return UsageError("list", "give one volume");
  std::string path;
  if (!ArgumentPath(paths[0], &path)) return kExitProblems;
  QpkVolumeSet set;
  std::vector<std::string> problems;
  const bool opened = OpenQpkVolumeSet(path, &set, &problems);
  // The listing is printed before the problems, and also when some entries are damaged; it is left
  // out only if the set could not be opened.
  if (opened) platform::WriteStdout(json ? JsonListing(set) : TextListing(set));
  PrintProblems(problems);
  // The exit code follows the problems and not `opened`, so a set that was listed with one damaged
  // entry still gives kExitProblems.
  return problems.empty() ? kExitOk : kExitProblems;
}
