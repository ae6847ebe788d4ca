#pragma once

// Where a folder lies as the system resolves it, not as its path reads: a
// folder that is a symbolic link or a junction lies where it leads, and a
// ".." step is taken from the real folder.
#include <string>

namespace platform {

enum class FolderPlace {
  kInside,   // `folder` is `root` or lies below it
  kOutside,  // it lies elsewhere, or its real path cannot be told
  kMissing,  // `folder` names no existing folder
};
// `folder` and `root`: CP932 paths, relative ones to the current folder.
FolderPlace PlaceOfFolder(const char* folder, const char* root);

// The backend's: the absolute path of the folder `folder` with every link
// and junction on the way resolved (CP932). False when it names no folder
// or its real path has no CP932 form.
bool RealFolderPath(const char* folder, std::string* real);

}  // namespace platform
