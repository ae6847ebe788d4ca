#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inspect/qpk_volume_set.h"

// Holds the volume set against the sources of the link script at the CP932
// `script_path`, reading the script and numbering its files as a run of the
// program does: every file the script would register must be in the set
// under its link number and in its volume, with the stored name, bytes and
// file time of its source; no entry may be there that the script does not
// register. The Ogg file of an "ogg" row must also be current by its
// folder's timetable: its WAV file unchanged since it was encoded, with the
// row's ratio. One line per difference goes to `differences`; `matched` counts
// the files that were found identical. The script's folder becomes the
// current folder, as in a run, and stays so: the volumes of `set` must be
// open already.
void CheckSetAgainstScript(const std::string& script_path, QpkVolumeSet* set,
                           std::vector<std::string>* differences, size_t* matched);
