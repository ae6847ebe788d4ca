// sonbinder-inspect cache stats|verify|trim LOCATION
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cache/cache_entry.h"
#include "cache/cache_store.h"
#include "cache/folder_store.h"
#include "cache/ogg_check.h"
#include "inspect/command.h"
#include "inspect/command_support.h"
#include "inspect/display_text.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/text_encoding.h"

// The hour, the size letters and the exit codes told here are set by kHour, ParseSize and the Run
// functions below; change them together.
const char kCacheHelp[] =
    "usage: sonbinder-inspect cache stats LOCATION\n"
    "       sonbinder-inspect cache verify LOCATION\n"
    "       sonbinder-inspect cache trim --max-size SIZE LOCATION\n"
    "\n"
    "Looks after a shared encode cache folder (sonbinder --cache LOCATION):\n"
    "  stats   the number of entries, their bytes, and when they were last used\n"
    "  verify  checks every entry (header, key, length, checksum, and that its\n"
    "          payload begins as an Ogg Vorbis stream) and lists the bad ones; a\n"
    "          run treats a bad entry as a miss and replaces it\n"
    "  trim    removes the least recently used entries until the entries take at\n"
    "          most SIZE bytes (a number, or with K, M or G: 500M, 20G), and the\n"
    "          temporary files that stopped writers left more than an hour ago\n"
    "An entry's time is set each time a run uses it. An HTTP cache is looked\n"
    "after on its server.\n"
    "\n"
    "Exit code 0; 1 when verify found a bad entry or the folder cannot be read\n"
    "or trimmed.\n";

namespace {

// One hour in file time ticks.
constexpr uint64_t kHour = 3600 * platform::kFileTimeTicksPerSecond;

// When an entry was last used, to the second; "-" for a time before 1970,
// which no run sets.
std::string UsedText(uint64_t file_time) {
  if (file_time < platform::kUnixEpochAsFileTime) return "-";
  return FileTimeText(file_time, TimeText::kToTheSecond);
}

// A size: decimal digits, then nothing or one of K, M, G (powers of 1024).
bool ParseSize(const std::string& text, uint64_t* size) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  // A unit without a number, such as "M", is refused.
  if (i == 0) return false;
  int shift = 0;
  // One character after the digits must be a unit: "500M" stops at i = 3 of 4. With "500MB" two
  // characters remain, and the size is refused further down.
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        return false;
    }
  } else if (i != text.size()) {
    return false;
  }
  // Tests before shifting that no bits would be lost. For G the bound is 17179869183, so
  // 17179869184G, which would be 2^64, is refused, while 20G gives 21474836480.
  if (value > (UINT64_MAX >> shift)) return false;
  *size = value << shift;
  return true;
}

std::string Shown(const std::string& cp932_path) {
  return platform::Cp932ToUtf8ForDisplay(cp932_path);
}

// Turns the LOCATION argument into a folder path that exists, or answers false, on which RunCache
// ends with kExitProblems. HTTP locations are sorted out first, before the argument is taken as a
// path; their message shows only the scheme, the part before the first colon.
bool CacheFolderOf(const std::string& argument, std::string* folder) {
  if (cache::IsHttpLocation(argument)) {
    PrintError("cache: " + argument.substr(0, argument.find(':')) +
               " caches are looked after on their server; give a folder");
    return false;
  }
  if (!ArgumentPath(argument, folder)) return false;
  if (!platform::IsFolder(folder->c_str())) {
    PrintError("cache: no folder " + platform::RedactUrl(argument));
    return false;
  }
  return true;
}

// Reads only the listing, never the contents of the files, so a damaged entry counts like a good
// one. Temporary files fall under "other files".
int RunStats(const std::string& folder) {
  const cache::CFolderStore store(folder);
  uint64_t bytes = 0;
  int entries = 0;
  int others = 0;
  // The starting values are the extremes, so that the first entry replaces both. With no entries
  // they stay as they are, which is why the two time lines are printed only when there is at least
  // one.
  uint64_t oldest = UINT64_MAX;
  uint64_t newest = 0;
  for (const cache::CFolderStore::FoundFile& file : store.ListFiles()) {
    if (!file.named_as_entry) {
      ++others;
      continue;
    }
    ++entries;
    bytes += file.size;
    oldest = std::min(oldest, file.write_time);
    newest = std::max(newest, file.write_time);
  }
  char line[256];
  std::snprintf(line, sizeof(line), "entries: %d\nbytes: %llu\n", entries,
                static_cast<unsigned long long>(bytes));
  std::string text = line;
  if (entries > 0) {
    text += "least recently used: " + UsedText(oldest) + " UTC\n";
    text += "most recently used: " + UsedText(newest) + " UTC\n";
  }
  std::snprintf(line, sizeof(line), "other files: %d\n", others);
  platform::WriteStdout(text + line);
  return kExitOk;
}

// Each entry goes through opening, reading, CheckEntry and the Ogg check, and the first step that
// fails adds one line and moves on to the next file. So the number of problems is also the number
// of bad entries; a new check must keep to one line per entry.
int RunVerifyCache(const std::string& folder) {
  const cache::CFolderStore store(folder);
  int good = 0;
  std::vector<std::string> problems;
  for (const cache::CFolderStore::FoundFile& file : store.ListFiles()) {
    if (!file.named_as_entry) continue;
    std::string entry;
    cache::CacheKey key;
    // The name is the key the entry must hold.
    for (int i = 0; i < platform::kSha256Size; ++i) {
      // Two hex digits make one byte: a name beginning "3fa0" gives 0x3F, then 0xA0. stoi throws
      // when it finds no digit, so this relies on named_as_entry being set only for names with 2 *
      // kSha256Size hex digits.
      key.bytes[i] = static_cast<uint8_t>(std::stoi(file.name.substr(2 * i, 2), nullptr, 16));
    }
    platform::FileFacts facts;
    platform::FileHandle handle = platform::OpenFileForRead(file.path.c_str(), &facts);
    // The size limit keeps the length within the 32 bits that ReadFile takes and bounds the resize
    // below. The size is looked at only when the file did open.
    if (handle == platform::kInvalidFile || facts.size > 0x7FFFFFFF) {
      // The handle has no owner that closes it, so a file refused for its size must be closed
      // here.
      if (handle != platform::kInvalidFile) platform::CloseFile(handle);
      problems.push_back("bad " + Shown(file.path) + ": cannot be read");
      continue;
    }
    entry.resize(static_cast<size_t>(facts.size));
    uint32_t done = 0;
    // An empty file needs no read. It goes on with 0 bytes, and CheckEntry judges it.
    const bool read =
        facts.size == 0 ||
        platform::ReadFile(handle, &entry[0], static_cast<uint32_t>(facts.size), &done);
    platform::CloseFile(handle);
    // Cuts the buffer to what really arrived, so that after a short read the zero filling of the
    // resize is not checked as if it came from the file.
    entry.resize(done);
    if (!read) {
      problems.push_back("bad " + Shown(file.path) + ": cannot be read");
      continue;
    }
    const cache::EntryCheck check =
        cache::CheckEntry(reinterpret_cast<const uint8_t*>(entry.data()), entry.size(), &key);
    // Must stay ahead of the Ogg check, which steps over kEntryHeaderSize bytes and subtracts that
    // from the size: an entry shorter than its header would make the subtraction wrap.
    if (check != cache::EntryCheck::kValid) {
      problems.push_back("bad " + Shown(file.path) + ": " + cache::DescribeEntryCheck(check));
      continue;
    }
    // The check a run makes of a hit, without the WAV file: any format.
    const cache::OggCheck ogg = cache::CheckOggVorbisStart(
        reinterpret_cast<const uint8_t*>(entry.data()) + cache::kEntryHeaderSize,
        entry.size() - cache::kEntryHeaderSize, 0, 0);
    if (ogg != cache::OggCheck::kValid) {
      problems.push_back("bad " + Shown(file.path) + ": its payload is " +
                         cache::DescribeOggCheck(ogg));
      continue;
    }
    ++good;
  }
  for (const std::string& problem : problems) platform::WriteStdout(problem + "\n");
  char line[128];
  std::snprintf(line, sizeof(line), "%d entries good, %d bad\n", good,
                static_cast<int>(problems.size()));
  platform::WriteStdout(line);
  return problems.empty() ? kExitOk : kExitProblems;
}

// Works in two passes: the first gathers the entries, adds up their sizes and removes old
// temporaries, the second removes entries from the oldest on. With entries of 40, 30 and 30 bytes,
// oldest first, and a max_size of 50, the total goes from 100 to 60 to 30 and the last entry
// stays. A max_size of 0 asks for every entry that has any bytes to go.
int RunTrim(const std::string& folder, uint64_t max_size) {
  const cache::CFolderStore store(folder);
  std::vector<cache::CFolderStore::FoundFile> entries;
  uint64_t total = 0;
  int removed_others = 0;
  bool failed = false;
  // Taken once before the listing, so that all temporaries are measured against the same moment.
  // One that is exactly an hour old is kept, as it may still be in use by its writer.
  const uint64_t now = platform::NowAsFileTime();
  for (const cache::CFolderStore::FoundFile& file : store.ListFiles()) {
    if (file.named_as_entry) {
      entries.push_back(file);
      // Only entries count towards the total; temporaries and foreign files take nothing from
      // max_size.
      total += file.size;
    } else if (file.named_as_temporary && file.write_time + kHour < now) {
      // A temporary left by a writer that stopped; any other file is not
      // the cache's to remove.
      if (platform::RemoveFile(file.path.c_str())) ++removed_others;
    }
  }
  // Least recently used first; equal times by name, so that every run of
  // trim on the same folder removes the same entries.
  std::sort(entries.begin(), entries.end(),
            [](const cache::CFolderStore::FoundFile& a, const cache::CFolderStore::FoundFile& b) {
              if (a.write_time != b.write_time) return a.write_time < b.write_time;
              return a.name < b.name;
            });
  int removed = 0;
  uint64_t removed_bytes = 0;
  for (const cache::CFolderStore::FoundFile& file : entries) {
    // Tested before each removal, so a folder already within the limit loses no entry.
    if (total <= max_size) break;
    if (!platform::RemoveFile(file.path.c_str())) {
      PrintError("cache trim: cannot remove " + Shown(file.path) + ": " +
                 platform::Cp932ToUtf8ForDisplay(platform::LastSystemErrorText()));
      // The entry that stays is still part of the total, so the loop goes on to newer entries to
      // make up for it. The run then ends with kExitProblems even if the limit is reached.
      failed = true;
      continue;
    }
    ++removed;
    removed_bytes += file.size;
    total -= file.size;
  }
  // What is left includes entries that could not be removed, both in the number and in the bytes.
  char line[256];
  std::snprintf(line, sizeof(line),
                "removed %d entries (%llu bytes) and %d temporary files; %d entries (%llu bytes) "
                "left\n",
                removed, static_cast<unsigned long long>(removed_bytes), removed_others,
                static_cast<int>(entries.size()) - removed, static_cast<unsigned long long>(total));
  platform::WriteStdout(line);
  return failed ? kExitProblems : kExitOk;
}

}  // namespace

// Checks the number of arguments before any of them is used; args[0] is the action, so the counts
// include it. Wrong usage is answered by UsageError, an unusable folder by kExitProblems.
int RunCache(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    platform::WriteStdout(kCacheHelp);
    return kExitOk;
  }
  if (args.empty()) return UsageError("cache", "needs stats, verify or trim");
  const std::string& action = args[0];
  std::string folder;
  if (action == "stats" || action == "verify") {
    if (args.size() != 2) return UsageError("cache", action + " takes one LOCATION");
    if (!CacheFolderOf(args[1], &folder)) return kExitProblems;
    return action == "stats" ? RunStats(folder) : RunVerifyCache(folder);
  }
  if (action == "trim") {
    uint64_t max_size = 0;
    if (args.size() != 4 || args[1] != "--max-size") {
      return UsageError("cache", "trim takes --max-size SIZE LOCATION");
    }
    // The size is parsed before the folder is looked at, so a mistyped size is reported as a usage
    // error and nothing is removed.
    if (!ParseSize(args[2], &max_size)) return UsageError("cache", "bad size " + args[2]);
    if (!CacheFolderOf(args[3], &folder)) return kExitProblems;
    return RunTrim(folder, max_size);
  }
  return UsageError("cache", "unknown action " + action);
}
