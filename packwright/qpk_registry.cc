#include "packwright/qpk_registry.h"

#include <new>

bool CQpkRegistry::Register(int32_t volume, int32_t link, const char* path,
                            const platform::FileFacts* examined) {
  try {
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
    CQpkEntry entry;
    entry.link = link;
    entry.path = path != nullptr ? path : "";
    if (examined != nullptr) {
      entry.examined = true;
      entry.examined_facts = *examined;
    }
    entries.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (link > highest_link_) highest_link_ = link;
  ++file_count_;
  return true;
}
