#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "script/link_script.h"

// What runs that were killed or crashed leave behind in the folders a run
// writes: the temporaries and backups of the files it writes, under the
// names platform::CreateTemporaryFile gives them ("<name>.<8 letters>.tmp").
// Only those exact names are ever removed: a user's file, a folder or a
// link of any name is left alone.

// One folder the run writes, and the files whose temporaries it may hold.
struct LeftoverFolder {
  std::string folder;  // CP932 with '/' separators and its last one; "" the current folder
  // Inside the script folder as the system resolves it (links and
  // junctions followed; by its text, relative without a ".." step, only
  // when it does not exist): the project lock keeps every other run of the
  // program out of it.
  bool inside_project = false;
  // An "ogg" output folder: Ogg files and the timetable are written here.
  bool ogg_folder = false;
  // The script folder: the journal of every script in it is written here
  // (app/run_journal.h), each through "<journal>.<letters>.tmp".
  bool journal_folder = false;
  // Bare names replaced through "<name>.<letters>.tmp", moved aside as
  // "<name>.<letters>.old" while a set is put in place.
  std::set<std::string> replaced;
  // The bare name of a table compiled here (kind W): its text
  // "<name>.<letters>.txt", its compiled "<name>.<letters>.wai" and that
  // file's own temporary. Empty for none.
  std::string compiled_table;
};

// The folders the run of `script` writes: the script folder (with the
// journal `journal_name`, and the journals of the folder's other scripts,
// which share its lock), the folder of the volumes and the table, and
// every row's "ogg" folder, each once.
std::vector<LeftoverFolder> LeftoverFoldersOf(const CLinkScript& script,
                                              const std::string& journal_name);

// True when the bare `name` is a temporary or backup that a run writing
// `folder` makes there.
bool IsLeftoverName(const LeftoverFolder& folder, const std::string& name);

// A temporary in a folder outside the project may be another project's,
// written by a run that holds another lock: it is taken as left behind only
// when it has not been written for this long.
constexpr uint64_t kForeignLeftoverAge = 24ULL * 3600 * 10000000;  // file-time ticks

// Removes the leftovers of `folders`: plain files (never a link or a
// folder) whose names IsLeftoverName takes, except any file that a journal
// standing beside `journal_name` names (that one, or another script's of
// its folder: StandingJournals), and, outside the project, any
// written within kForeignLeftoverAge before `now` (a Windows file time) or
// after it. A file that cannot be removed stays for a later run. Answers
// the number removed. To be called under the project lock, after an
// interrupted set has been finished, before the run writes anything.
int RemoveLeftoverTemporaries(const std::vector<LeftoverFolder>& folders,
                              const std::string& journal_name, uint64_t now);
// The same at the current time.
int RemoveLeftoverTemporaries(const std::vector<LeftoverFolder>& folders,
                              const std::string& journal_name);
