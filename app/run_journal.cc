/*
 * Names the journals and finds those that stand in a script folder, so that a run can tell which
 * of them concern its own files. StandingJournals picks candidates by name and kind of file
 * without opening them; JournalNamesAnyOf then reads one and compares its records.
 */
#include "app/run_journal.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/replacement_set.h"

const char kSharedJournalName[] = "sonBinder.journal";

namespace {

const char kHead[] = "sonBinder.";
const char kTail[] = "journal";

constexpr size_t kHeadSize = sizeof(kHead) - 1;
constexpr size_t kTailSize = sizeof(kTail) - 1;

}  // namespace

std::string JournalNameOf(const std::string& script_file_name) {
  return std::string(kHead) + script_file_name + "." + kTail;
}

bool IsJournalName(const std::string& name) {
  // The length is tested first, since size() - kTailSize would wrap round for a shorter name. Head
  // and tail have 10 and 7 characters, so the shared name has 17 and sonBinder.Dir.hed.journal 25;
  // sonBinder..journal, with 18 and nothing between the dots, is refused.
  if (name.size() < kHeadSize + kTailSize || name.compare(0, kHeadSize, kHead) != 0 ||
      name.compare(name.size() - kTailSize, kTailSize, kTail) != 0) {
    return false;
  }
  // kSharedJournalName, or a script's name between the two dots.
  return name.size() == kHeadSize + kTailSize ||
         (name.size() > kHeadSize + kTailSize + 1 && name[name.size() - kTailSize - 1] == '.');
}

std::vector<std::string> StandingJournals(const std::string& folder) {
  std::vector<std::string> journals;
  // The listing's pattern ignores letter case; a journal's name does not.
  const platform::FolderListing listing =
      platform::ListFolder((folder + kHead + "*" + kTail).c_str());
  for (const std::string& name : listing.names) {
    const std::string path = folder + name;
    platform::FileFacts facts;
    if (IsJournalName(name) && platform::GetOwnPlainFileFacts(path.c_str(), &facts)) {
      journals.push_back(path);
    }
  }
  return journals;
}

bool JournalNamesAnyOf(const std::string& journal_path,
                       const std::vector<std::string>& final_paths) {
  std::vector<platform::JournalRecord> records;
  // A journal that cannot be read counts as naming none of the paths.
  if (!platform::ReadReplacementJournal(journal_path, &records)) return false;
  for (const platform::JournalRecord& record : records) {
    if (std::find(final_paths.begin(), final_paths.end(), record.replacement.final_path) !=
        final_paths.end()) {
      return true;
    }
  }
  return false;
}
