#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packwright/qpk_registry.h"
#include "platform/replacement_set.h"

// What the writer asks of, and reports to, the object it runs for.
class CQpkWorkerHost {
 public:
  // True when a cancel was requested since the last test; consumes it.
  virtual bool TestCancel() = 0;
  // The file name of the volume about to be created.
  virtual void SetCurrentVolume(const std::string& name) = 0;
  // The path (as registered) of the source being stored, or of the source
  // that failed.
  virtual void SetCurrentFile(const std::string& path) = 0;
  virtual void SetProgress(int32_t percent) = 0;

 protected:
  ~CQpkWorkerHost() = default;
};

// The volume file name of volume `volume` (1 to 26): base name, letter, ".qpk".
std::string QpkVolumeFileName(const std::string& base_name, int32_t volume);

// Phases 2 to 4 for a registry whose entries carry their data sizes: the
// link map, the entry headers, every volume's size (ArchiveVolumeSize) and
// the pointer tables. Answers 0, kLinkNoMemory, or kLinkVolumeTooLarge when
// a volume would be larger than kArchiveVolumeBytes, with
// `*oversized_volume` (when not null) the first such volume and no pointer
// table built. Never throws.
int32_t BuildQpkTables(CQpkRegistry& registry, int32_t* oversized_volume = nullptr);

// What is put in place with the volumes of a link: files of the caller's
// (the table) and the journal of the set (none when empty).
struct QpkSetPlacement {
  std::vector<platform::Replacement> companions;
  std::string journal;
  // Writes every volume, also one whose standing file already holds it.
  bool rewrite_all = false;
};

// Writes every volume of `registry` that holds entries, in five phases:
// examine the sources, build the link map, the entry headers and the
// pointer tables, then write volume after volume. A volume too large
// (kLinkVolumeTooLarge) is named as the current volume before any file is
// touched. The cancel is tested
// before each volume and before each entry only. Answers 0 on success or
// the error code of the first failure (ArchiveLinkError). Every volume is
// written under a temporary name in the folder of its own and all of them,
// with `placement`'s companions, replace the files of their names only once
// the last one is complete, all or nothing (platform::PutSetInPlace): after
// a failure or a cancel the temporaries and the companions are gone and the
// volume files of an earlier link are exactly as they were, or still
// absent. A source found changed since it was examined (its size or time,
// or fewer bytes than examined) fails the link with kLinkFileError, naming
// it as the current file. A volume whose standing file already holds what
// it would be written with (QpkStandingVolumeIsCurrent) is not written again
// unless `placement.rewrite_all`; each volume's state records which. Never
// throws.
int32_t WriteQpkVolumes(CQpkRegistry& registry, const std::string& base_name, CQpkWorkerHost& host,
                        const QpkSetPlacement& placement = QpkSetPlacement());
