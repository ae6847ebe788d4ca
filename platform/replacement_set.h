#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

// A set of files that replace the files of their names together, all or
// nothing: the volumes of one link and their table. Names are CP932 paths
// as in file_system.h, relative to the current folder or absolute.
namespace platform {

struct Replacement {
  std::string temporary;   // the complete new file, beside its final name
  std::string final_path;  // the name it takes
};

// One line of a set's journal: a replacement and the backup name of the
// file that stood at its final name (empty when none stood there).
struct JournalRecord {
  Replacement replacement;
  std::string backup;
};
// The journal's text for `records`, and the records of a journal's text:
// false for a text that is not one whole journal (FinishInterruptedSet
// removes such a journal).
std::string ReplacementJournalText(const std::vector<JournalRecord>& records);
bool ParseReplacementJournal(const std::string& text, std::vector<JournalRecord>* records);

// The records of the journal that stands at `journal_path`. False, with
// no records, when none stands or it cannot be read whole.
bool ReadReplacementJournal(const std::string& journal_path, std::vector<JournalRecord>* records);

struct SetResult {
  bool in_place = false;  // every final name holds its replacement
  // On failure: the final name that could not be replaced (or the journal's
  // name when that could not be written) and why.
  std::string failed_path;
  FileFailure failure = FileFailure::kOther;
  bool folder = false;  // a folder stands at failed_path
  // On failure: every final name holds what it held before (the journal
  // is gone). False only when even the way back failed: the journal then
  // stays for the next run to finish the set.
  bool restored = true;
  // The journal names files that are not the set's own (see
  // FinishInterruptedSet); failed_path is the journal.
  bool foreign = false;
};

// Puts every replacement of `set` in place or none. Before any final name is
// touched, every temporary is synced to the disk and the journal file
// `journal_path` (when not empty) is written and synced: it names the
// temporaries and the backup names that the standing files are moved to.
// Then every standing file is moved aside to its backup name; when one
// cannot be moved, the ones moved are moved back and nothing has changed.
// Then the temporaries take the final names; the folders are synced, the
// backups removed and the journal last. A failure at any step undoes the
// steps before it. The temporaries of a set not put in place are left to
// the caller to remove. A process killed on the way leaves the journal,
// and FinishInterruptedSet completes the set from it. Throws nothing.
SetResult PutSetInPlace(const std::vector<Replacement>& set, const std::string& journal_path);

// Completes a set whose putting in place was interrupted (a journal stands at
// `journal_path`): each temporary still present takes its final name, the
// backups and the journal are removed. A standing file moved aside whose
// temporary is gone (removed since, by hand or by a cleaner) goes back to
// its name rather than being lost. With no journal, in_place and nothing
// done. A failure leaves the journal for a later run. A journal that cannot
// be read whole is removed. Throws nothing.
//
// The journal is a file anyone may have written, so it is followed only
// when every final name it holds is one of `final_paths` and its
// temporaries and backups carry the names the set itself gives them (the
// final name, a dot, eight letters and digits, ".tmp" or ".wai" for a
// temporary, ".old" for a backup). Any other journal is refused: nothing is
// renamed or removed, the journal stays, `foreign` is set.
SetResult FinishInterruptedSet(const std::string& journal_path,
                               const std::vector<std::string>& final_paths);

}  // namespace platform
