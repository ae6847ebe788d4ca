#include "platform/replacement_set.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>

#include "platform/path_text.h"
#include "platform/temporary_file.h"

namespace platform {
namespace {

// The journal: this head, then for each replacement its temporary, its
// backup (empty when nothing stood at the final name) and its final name,
// each ending with a zero byte (no path holds one), then the tail. It is
// put in place whole (ReplaceFileContents), so a journal without its tail
// was never written by a run.
const char kJournalHead[] = "sonBinder replacement set 1\n";
const char kJournalTail[] = "end\n";

using Step = JournalRecord;

}  // namespace

std::string ReplacementJournalText(const std::vector<JournalRecord>& steps) {
  std::string text = kJournalHead;
  for (const Step& step : steps) {
    for (const std::string* field :
         {&step.replacement.temporary, &step.backup, &step.replacement.final_path}) {
      text += *field;
      text += '\0';
    }
  }
  text += kJournalTail;
  return text;
}

bool ParseReplacementJournal(const std::string& text, std::vector<JournalRecord>* steps) {
  const std::string head = kJournalHead;
  const std::string tail = kJournalTail;
  if (text.compare(0, head.size(), head) != 0) return false;
  size_t at = head.size();
  while (text.compare(at, std::string::npos, tail) != 0) {
    std::string fields[3];
    for (std::string& field : fields) {
      const size_t end = text.find('\0', at);
      if (end == std::string::npos) return false;
      field = text.substr(at, end - at);
      at = end + 1;
    }
    if (fields[0].empty() || fields[2].empty()) return false;
    steps->push_back(Step{Replacement{fields[0], fields[2]}, fields[1]});
  }
  return true;
}

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
  FileHandle file = OpenFileForRead(path.c_str());
  if (file == kInvalidFile) return false;
  uint64_t size = 0;
  bool read = GetFileSize(file, &size) && size < (1u << 26);
  if (read) {
    text->resize(static_cast<size_t>(size));
    uint32_t done = 0;
    read = size == 0 || (ReadFile(file, &(*text)[0], static_cast<uint32_t>(size), &done) &&
                         done == size);
  }
  CloseFile(file);
  return read;
}

}  // namespace

bool ReadReplacementJournal(const std::string& journal_path, std::vector<JournalRecord>* records) {
  records->clear();
  std::string text;
  try {
    if (IsPlainFile(journal_path.c_str()) && ReadWholeFile(journal_path, &text) &&
        ParseReplacementJournal(text, records)) {
      return true;
    }
  } catch (...) {
  }
  records->clear();
  return false;
}

namespace {

// A test may stop the process after this many renames of a set, as a kill
// or a power cut would (SONBINDER_TEST_STOP_AFTER_RENAMES); 0 never.
int RenamesBeforeStop() {
  const char* text = std::getenv("SONBINDER_TEST_STOP_AFTER_RENAMES");
  return text == nullptr ? 0 : std::atoi(text);
}

class RenameCounter {
 public:
  RenameCounter() : stop_after_(RenamesBeforeStop()) {}
  bool Rename(const std::string& from, const std::string& to) {
    if (!RenameFile(from.c_str(), to.c_str())) return false;
    if (stop_after_ > 0 && ++renames_ == stop_after_) std::_Exit(137);
    return true;
  }

 private:
  int stop_after_;
  int renames_ = 0;
};

void SyncFoldersOf(const std::vector<Step>& steps, const std::string& journal_path) {
  std::set<std::string> folders;
  for (const Step& step : steps) folders.insert(FolderOfPath(step.replacement.final_path));
  if (!journal_path.empty()) folders.insert(FolderOfPath(journal_path));
  for (const std::string& folder : folders) SyncFolder(folder.c_str());
}

SetResult Failure(const std::string& path, FileFailure why) {
  SetResult result;
  result.failed_path = path;
  result.failure = why;
  return result;
}

void RemoveBackups(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!step.backup.empty()) RemoveFile(step.backup.c_str());
  }
}

SetResult PutInPlaceOrUndo(std::vector<Step>& steps, const std::string& journal_path) {
  RenameCounter renames;
  size_t aside = 0;
  SetResult result;
  // Every standing file to its backup name: this is where a file that
  // another program holds, or that may not be replaced, shows itself.
  for (; aside < steps.size(); ++aside) {
    const Step& step = steps[aside];
    if (step.backup.empty()) continue;
    if (!renames.Rename(step.replacement.final_path, step.backup)) {
      result = Failure(step.replacement.final_path, LastFileFailure());
      break;
    }
  }
  size_t placed = 0;
  if (aside == steps.size()) {
    for (; placed < steps.size(); ++placed) {
      const Step& step = steps[placed];
      if (!renames.Rename(step.replacement.temporary, step.replacement.final_path)) {
        result = Failure(step.replacement.final_path, LastFileFailure());
        break;
      }
    }
    if (placed == steps.size()) {
      SyncFoldersOf(steps, journal_path);
      RemoveBackups(steps);
      if (!journal_path.empty()) RemoveFile(journal_path.c_str());
      SyncFoldersOf(steps, journal_path);
      result.in_place = true;
      return result;
    }
  }
  // Back the way it came: each replacement to its temporary name, each
  // standing file back to its name. Until the journal goes, a kill on the
  // way back leaves a set that the next run completes.
  bool restored = true;
  for (size_t i = placed; i-- > 0;) {
    const Step& step = steps[i];
    if (!RenameFile(step.replacement.final_path.c_str(), step.replacement.temporary.c_str())) {
      restored = false;
    }
  }
  for (size_t i = aside; i-- > 0;) {
    const Step& step = steps[i];
    if (!step.backup.empty() &&
        !RenameFile(step.backup.c_str(), step.replacement.final_path.c_str())) {
      restored = false;
    }
  }
  result.restored = restored;
  if (!restored) return result;
  SyncFoldersOf(steps, journal_path);
  if (!journal_path.empty()) RemoveFile(journal_path.c_str());
  RemoveBackups(steps);
  return result;
}

}  // namespace

SetResult PutSetInPlace(const std::vector<Replacement>& set, const std::string& journal_path) {
  try {
    // A read-only file is never replaced: refused before any file of the
    // set is touched, so that no backup of it can stay behind (Windows
    // removes no read-only file).
    for (const Replacement& replacement : set) {
      if (IsReadOnlyFile(replacement.final_path.c_str())) {
        return Failure(replacement.final_path, FileFailure::kReadOnly);
      }
    }
    std::vector<Step> steps;
    steps.reserve(set.size());
    for (const Replacement& replacement : set) {
      const char* final_path = replacement.final_path.c_str();
      if (IsFolder(final_path)) {
        SetResult result = Failure(replacement.final_path, FileFailure::kOther);
        result.folder = true;
        RemoveBackups(steps);
        return result;
      }
      // The replacement's bytes are on the disk before any name changes.
      if (!SyncFileAt(replacement.temporary.c_str())) {
        const FileFailure why = LastFileFailure();
        RemoveBackups(steps);
        return Failure(replacement.final_path, why);
      }
      Step step{replacement, std::string()};
      if (IsPlainFile(final_path)) {
        // A name of its own for the standing file, taken now (an empty
        // file that the standing one replaces when it moves aside).
        FileHandle reserved = CreateTemporaryFile(final_path, ".old", &step.backup);
        if (reserved == kInvalidFile) {
          const FileFailure why = LastFileFailure();
          RemoveBackups(steps);
          return Failure(replacement.final_path, why);
        }
        CloseFile(reserved);
      }
      steps.push_back(step);
    }
    if (!journal_path.empty()) {
      const std::string journal = ReplacementJournalText(steps);
      if (ReplaceFileContents(journal_path.c_str(), journal.data(),
                              static_cast<uint32_t>(journal.size())) != ReplaceResult::kReplaced) {
        const FileFailure why = LastFileFailure();
        RemoveBackups(steps);
        return Failure(journal_path, why);
      }
    }
    return PutInPlaceOrUndo(steps, journal_path);
  } catch (...) {
    return Failure(journal_path, FileFailure::kOther);
  }
}

namespace {

// `path` is a name CreateTemporaryFile makes for `final_path` with one of
// `extensions`.
bool IsOwnNameOf(const std::string& path, const std::string& final_path,
                 std::initializer_list<const char*> extensions) {
  for (const char* extension : extensions) {
    std::string named_for;
    if (FinalNameOfTemporary(path, extension, &named_for) && named_for == final_path) return true;
  }
  return false;
}

bool IsOwnJournal(const std::vector<Step>& steps, const std::vector<std::string>& final_paths) {
  for (const Step& step : steps) {
    const std::string& final_path = step.replacement.final_path;
    if (std::find(final_paths.begin(), final_paths.end(), final_path) == final_paths.end()) {
      return false;
    }
    if (!IsOwnNameOf(step.replacement.temporary, final_path, {".tmp", ".wai"})) return false;
    if (!step.backup.empty() && !IsOwnNameOf(step.backup, final_path, {".old"})) return false;
  }
  return true;
}

}  // namespace

SetResult FinishInterruptedSet(const std::string& journal_path,
                               const std::vector<std::string>& final_paths) {
  SetResult result;
  try {
    if (!IsPlainFile(journal_path.c_str())) {
      result.in_place = true;
      return result;
    }
    std::string text;
    std::vector<Step> steps;
    if (!ReadWholeFile(journal_path, &text)) {
      return Failure(journal_path, LastFileFailure());
    }
    if (!ParseReplacementJournal(text, &steps)) {
      RemoveFile(journal_path.c_str());
      result.in_place = true;
      return result;
    }
    if (!IsOwnJournal(steps, final_paths)) {
      result = Failure(journal_path, FileFailure::kOther);
      result.foreign = true;
      result.restored = false;
      return result;
    }
    // Every temporary was complete and on the disk before the journal was
    // written, so the set can always be completed: a temporary still
    // present takes its final name (the standing file goes, whether it was
    // moved aside yet or not); one that is gone has taken it already, or
    // was removed since: then a standing file moved aside goes back.
    for (const Step& step : steps) {
      const Replacement& r = step.replacement;
      if (IsPlainFile(r.temporary.c_str())) {
        if (IsReadOnlyFile(r.final_path.c_str())) {  // made read-only since: the user's to mend
          result = Failure(r.final_path, FileFailure::kReadOnly);
          result.restored = false;
          return result;
        }
        if (!RenameFile(r.temporary.c_str(), r.final_path.c_str())) {
          result = Failure(r.final_path, LastFileFailure());
          result.restored = false;
          return result;
        }
        continue;
      }
      FileFacts backup;
      if (step.backup.empty() || IsPlainFile(r.final_path.c_str()) ||
          IsFolder(r.final_path.c_str()) || !GetReadableFileFacts(step.backup.c_str(), &backup) ||
          backup.size == 0) {
        continue;  // in place already, or nothing of it to keep
      }
      if (!RenameFile(step.backup.c_str(), r.final_path.c_str())) {
        result = Failure(r.final_path, LastFileFailure());
        result.restored = false;
        return result;
      }
    }
    SyncFoldersOf(steps, journal_path);
    RemoveBackups(steps);
    RemoveFile(journal_path.c_str());
    SyncFoldersOf(steps, journal_path);
    result.in_place = true;
    return result;
  } catch (...) {
    return Failure(journal_path, FileFailure::kOther);
  }
}

}  // namespace platform
