#include "platform/folder_place.h"

#include <string>

#include "platform/file_system.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `path` without its last step (and the separators before it); empty at
// the top.
std::string ParentOf(std::string path) {
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  while (!path.empty() && !IsSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

FolderPlace PlaceOfFolder(const char* folder, const char* root) {
  if (!IsFolder(folder)) return FolderPlace::kMissing;
  std::string real;
  if (!RealFolderPath(folder, &real)) return FolderPlace::kOutside;
  // Each folder on the real path, from `folder` up to the top, is held
  // against `root` by identity (SameFolder), so that `root`'s own spelling
  // and links do not matter either.
  for (std::string step = real; !step.empty(); step = ParentOf(step)) {
    if (SameFolder(step.c_str(), root)) return FolderPlace::kInside;
  }
  return FolderPlace::kOutside;
}

}  // namespace platform
