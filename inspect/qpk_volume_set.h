#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/qpk_volume.h"

// The volumes of one link: the file given and its siblings, found by the
// letter rule (base name, a letter A to Z, ".qpk").
struct QpkVolumeSet {
  std::string base;  // the path less its volume letter and ".qpk"; empty for a lone file
  std::vector<QpkVolumeFile> volumes;  // ascending by volume letter
  int32_t highest_link = 0;            // the highest link number the link map names

  // The volume file of volume number `volume`, or null when the set has none.
  QpkVolumeFile* FindVolume(int32_t volume);
};

// The volume number (1 to 26) that the CP932 `path` names by its letter
// before ".qpk" (the extension in any letter case); 0 when it has none.
int32_t VolumeNumberOfName(const std::string& path);

// Opens the volume at the CP932 `path` and every sibling of it, and reads
// them all. A file that cannot be opened or read at all is a problem; the
// answer is false when not even the given file could be read. Then the
// set is checked as a whole: every volume's footer number against its
// name, the link map identical in every volume, each of its records naming
// an entry that exists, and every entry named by exactly one link number.
// The link numbers are written into the entries.
bool OpenQpkVolumeSet(const std::string& path, QpkVolumeSet* set,
                      std::vector<std::string>* problems);

// The checks of the set as a whole, over volumes already read (the second
// half of OpenQpkVolumeSet).
void CheckQpkVolumeSet(QpkVolumeSet* set, std::vector<std::string>* problems);
