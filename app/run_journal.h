#pragma once

#include <string>
#include <vector>

// The journals of the sets that runs put in place in a script folder
// (platform/replacement_set.h). Each script has a journal of its own, named
// after the script's file name, so that two scripts in one folder never
// read or replace each other's: one killed while it puts its set in place
// leaves a journal that only a run of its own files follows.

// The journal of the script `script_file_name` (a bare CP932 name, as the
// command line gave it): "sonBinder.<script file name>.journal".
std::string JournalNameOf(const std::string& script_file_name);

// The one journal of every script of a folder that runs of earlier
// versions wrote. A run reads it (and finishes the set it records when that
// is the run's own) but never writes it.
extern const char kSharedJournalName[];

// True when the bare `name` is a journal's name: one JournalNameOf gives,
// or kSharedJournalName.
bool IsJournalName(const std::string& name);

// The journals that stand in `folder` (CP932 with '/' separators and its
// last one; "" the current folder): plain files of a journal's name, each
// as `folder` followed by its name, ascending by name.
std::vector<std::string> StandingJournals(const std::string& folder);

// True when the journal standing at `journal_path` can be read whole and
// one of its records puts a file in place under one of `final_paths`
// (compared as the set names them).
bool JournalNamesAnyOf(const std::string& journal_path,
                       const std::vector<std::string>& final_paths);
