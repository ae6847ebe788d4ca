/*
 * Works out which folders a run writes, which names there can be its abandoned temporaries, and
 * deletes those. LeftoverFoldersOf builds the records through FolderFor, which merges the roles of
 * folders with the same text. RemoveLeftoverTemporaries lists each folder, asks IsLeftoverName
 * about each name and then applies the journal, file type and age checks. Folders are kept with
 * '/' separators, so lookups compare exact text. Relative folders depend on the current folder, so
 * it must be the script folder both when the records are built and when they are used.
 */
#include "app/leftover_temporaries.h"

#include "app/run_journal.h"
#include "archive_linker_interface.h"
#include "audio/measurement_file.h"
#include "platform/file_system.h"
#include "platform/folder_place.h"
#include "platform/path_text.h"
#include "platform/replacement_set.h"
#include "platform/temporary_file.h"
#include "script/link_name.h"
#include "script/ogg_name.h"
#include "timetable/source_facts.h"
#include "timetable/timetable.h"
#include "xxi_compiler_interface.h"

namespace {

// Relative and without a ".." step: the folder lies inside the current
// (script) folder, as far as its text tells.
bool IsLexicallyInsideCurrentFolder(const std::string& slashed_folder) {
  if (!slashed_folder.empty() && slashed_folder[0] == '/') return false;
  if (slashed_folder.size() >= 2 && slashed_folder[1] == ':') return false;  // a drive
  size_t start = 0;
  while (start < slashed_folder.size()) {
    size_t end = slashed_folder.find('/', start);
    if (end == std::string::npos) end = slashed_folder.size();
    // Each step is compared whole: "..b/" passes, while "a/../b/" is refused although it would
    // resolve inside.
    if (slashed_folder.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Inside the current (script) folder as the system resolves the folder: a
// row folder that is a link or junction to another project's folder lies
// there. A folder that does not exist holds nothing to remove; its text
// decides.
bool IsInsideCurrentFolder(const std::string& slashed_folder) {
  switch (platform::PlaceOfFolder(slashed_folder.empty() ? "." : slashed_folder.c_str(), ".")) {
    case platform::FolderPlace::kInside:
      return true;
    case platform::FolderPlace::kOutside:
      return false;
    case platform::FolderPlace::kMissing:
      break;
  }
  return IsLexicallyInsideCurrentFolder(slashed_folder);
}

// The result points into the vector, so a later call that adds a folder can invalidate it; callers
// finish with it before calling again. The bare name is what follows the folder part, cut by
// length.
LeftoverFolder* FolderFor(const std::string& path, std::vector<LeftoverFolder>* folders,
                          std::string* bare_name) {
  const std::string folder = platform::FolderOfPath(path);
  *bare_name = platform::ToSlashSeparators(path).substr(folder.size());
  for (LeftoverFolder& known : *folders) {
    if (known.folder == folder) return &known;
  }
  LeftoverFolder added;
  added.folder = folder;
  added.inside_project = IsInsideCurrentFolder(folder);
  folders->push_back(added);
  return &folders->back();
}

// The strict size test demands something before the tail: ".ogg" alone does not match.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), std::string::npos, tail) == 0;
}

}  // namespace

std::vector<LeftoverFolder> LeftoverFoldersOf(const CLinkScript& script,
                                              const std::string& journal_name) {
  std::vector<LeftoverFolder> folders;
  std::string name;
  LeftoverFolder* journals = FolderFor(journal_name, &folders, &name);
  journals->replaced.insert(name);
  journals->journal_folder = true;
  // The measurements that runs with --audio remember, in the script's folder.
  FolderFor(kMeasurementFileName, &folders, &name)->replaced.insert(name);
  // insert takes the name by reference, so it reads what FolderFor has just stored there.
  FolderFor(source_facts::kFileName, &folders, &name)->replaced.insert(name);

  const CString link_name = script.GetLinkName();
  CString base;
  if (LinkBaseNameOf(link_name, &base)) {
    // Every volume the archive can have is registered, not just those the rows mention, so a
    // leftover of an otherwise unused volume is recognised too.
    for (int32_t volume = 1; volume <= kArchiveVolumeCount; ++volume) {
      const CString volume_name = VolumeFileNameOf(base, volume);
      FolderFor(volume_name.GetText(), &folders, &name)->replaced.insert(name);
    }
  }
  const LinkKind kind = script.GetLinkKind();
  const CString table = FinishedTableNameOf(link_name, kind);
  if (table.GetLength() > 0) {
    LeftoverFolder* folder = FolderFor(table.GetText(), &folders, &name);
    folder->replaced.insert(name);
    if (kind == kLinkKindW) folder->compiled_table = name;
  }

  for (int row = 0; row < script.GetCount(); ++row) {
    const CString output = OggFolderOf(script.GetEntry(row)->source_folder);
    // The file name is appended only to give FolderFor a full path; the bare name it yields is not
    // used. A row folder "se\" ends up as "se/ogg/".
    FolderFor(std::string(output.GetText()) + kTimetableFileName, &folders, &name)->ogg_folder =
        true;
  }
  return folders;
}

bool IsLeftoverName(const LeftoverFolder& folder, const std::string& name) {
  std::string final_name;
  if (platform::FinalNameOfTemporary(name, ".tmp", &final_name)) {
    if (folder.replaced.count(final_name) > 0) return true;
    if (folder.journal_folder && IsJournalName(final_name)) return true;
    // The encoder writes "<x>.ogg" and the timetable through temporaries.
    if (folder.ogg_folder && (final_name == kTimetableFileName || EndsWith(final_name, ".ogg"))) {
      return true;
    }
    // The compiler writes the compiled table through a temporary of its own.
    std::string compiled_final;
    // Two layers come off here: "seWA.wai.abcdefgh.wai.12345678.tmp" first gives
    // "seWA.wai.abcdefgh.wai", then "seWA.wai", which must be the compiled table. The return also
    // ends the matter for ".tmp" names.
    return !folder.compiled_table.empty() &&
           platform::FinalNameOfTemporary(final_name, kWaiExtension, &compiled_final) &&
           compiled_final == folder.compiled_table;
  }
  if (platform::FinalNameOfTemporary(name, ".old", &final_name)) {
    // Only replaced files are moved aside, so "se001.ogg.a1b2c3d4.old" in an "ogg" folder is not
    // taken.
    return folder.replaced.count(final_name) > 0;
  }
  if (folder.compiled_table.empty()) return false;
  return (platform::FinalNameOfTemporary(name, ".txt", &final_name) ||
          platform::FinalNameOfTemporary(name, kWaiExtension, &final_name)) &&
         final_name == folder.compiled_table;
}

int RemoveLeftoverTemporaries(const std::vector<LeftoverFolder>& folders,
                              const std::string& journal_name, uint64_t now) {
  // A journal that still stands names files that finishing its set needs:
  // this run's own, or another script's of the folder, which that script's
  // next run finishes.
  std::vector<std::string> journals = StandingJournals(platform::FolderOfPath(journal_name));
  // Should the list already hold this journal, reading it twice does no harm, as the set drops
  // duplicates.
  journals.push_back(journal_name);
  std::set<std::string> needed;
  for (const std::string& journal : journals) {
    std::vector<platform::JournalRecord> records;
    platform::ReadReplacementJournal(journal, &records);
    for (const platform::JournalRecord& record : records) {
      for (const std::string* path :
           {&record.replacement.temporary, &record.backup, &record.replacement.final_path}) {
        // Journals may hold '\' separators: "out\seWC.qpk.journal1.tmp" has to become
        // "out/seWC.qpk.journal1.tmp" to equal the path built below. An empty backup adds an empty
        // string, which matches no path.
        needed.insert(platform::ToSlashSeparators(*path));
      }
    }
  }

  int removed = 0;
  for (const LeftoverFolder& folder : folders) {
    const platform::FolderListing listing =
        platform::ListFolder((folder.folder + "*").c_str(), platform::ListingOrder::kAsFound);
    for (const std::string& name : listing.names) {
      if (!IsLeftoverName(folder, name)) continue;
      const std::string path = folder.folder + name;
      if (needed.count(path) > 0) continue;
      platform::FileFacts facts;
      if (!platform::GetOwnPlainFileFacts(path.c_str(), &facts)) continue;
      // The future test must come first: the times are unsigned, so subtracting a later write time
      // would wrap to a huge age and pass as old. A file 23 hours old has 828000000000 ticks,
      // below the limit of 864000000000, and stays; one exactly 24 hours old goes.
      if (!folder.inside_project &&
          (facts.write_time > now || now - facts.write_time < kForeignLeftoverAge)) {
        continue;
      }
      if (platform::RemoveFile(path.c_str())) ++removed;
    }
  }
  return removed;
}

int RemoveLeftoverTemporaries(const std::vector<LeftoverFolder>& folders,
                              const std::string& journal_name) {
  // The clock is read once, so all files are judged against the same instant.
  return RemoveLeftoverTemporaries(folders, journal_name, platform::NowAsFileTime());
}
