/*
 * Appends each accepted file to its volume's entries and raises the totals only afterwards, so a
 * refused or failed call leaves both as they were.
 */
#include "packwright/qpk_registry.h"

#include <new>

bool CQpkRegistry::Register(int32_t volume, int32_t link, const char* path,
                            const platform::FileFacts* examined) {
  try {
    // Runs before the range check, so even a refused first call can create the volumes while
    // empty() stays true.
    if (volumes_.empty()) {
      volumes_.resize(qpk::kVolumeCount);
      highest_link_ = 0;
      file_count_ = 0;
    }
    if (volume < 1 || volume > qpk::kVolumeCount || link < 1 || link > qpk::kHighestLinkNumber) {
      return false;
    }
    std::vector<CQpkEntry>& entries = volumes_[volume - 1].entries;
    if (entries.size() >= static_cast<size_t>(qpk::kMostVolumeEntries)) return false;
    // Made in place: nothing of it is moved but by the vector's growth.
    CQpkEntry& entry = entries.emplace_back();
    try {
      entry.path = path != nullptr ? path : "";
    } catch (const std::bad_alloc&) {
      // Otherwise an uncounted entry with link 0 would stay in the volume.
      entries.pop_back();
      return false;
    }
    entry.link = link;
    if (examined != nullptr) {
      entry.examined = true;
      entry.examined_facts = *examined;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Duplicates are accepted: link 5 registered twice counts two files, highest link 5.
  if (link > highest_link_) highest_link_ = link;
  ++file_count_;
  return true;
}
