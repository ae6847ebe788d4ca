#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "archive_linker_interface.h"
#include "base/cstring.h"
#include "base/step_result.h"
#include "clients/component_library.h"
#include "platform/file_system.h"
#include "ui/output_window.h"

// The error of a volume larger than the archive takes (kArchiveVolumeBytes):
// "[volume]の大きさが上限を超えます(Nバイト、上限Mバイト)。一部の行を別の
// ドライブ文字に分けてください". With `at_least`, `size` counts some files
// at their smallest, and reads "Nバイト以上". The link's error, and the
// check's for the volumes of "wav" rows, whose sizes are known beforehand.
CString VolumeTooLargeText(const char* volume, uint64_t size, bool at_least);

// The program's side of Packwright: registers files under unique link
// numbers and links the QPK volumes at the end of the run.
class CArchiveLinker {
 public:
  CArchiveLinker();
  ~CArchiveLinker();  // releases the component (cancelling a link), unloads it
  CArchiveLinker(const CArchiveLinker&) = delete;
  CArchiveLinker& operator=(const CArchiveLinker&) = delete;

  // Loads "Packwright.dll" and hands it the base name (link name less its
  // last five bytes).
  bool Init(const CString& link_name, COutputWindow* window);
  // False, without a message, for a link number used before or one that
  // Packwright refuses. `examined`, when given, holds the size and time the
  // caller found the file to have: Packwright then does not look it up
  // again, and reads it only when its volume is written.
  bool Register(const CString& path, int32_t link, int32_t drive_index,
                const platform::FileFacts* examined = nullptr);
  // The highest registered link number; 0 when nothing is registered.
  int32_t GetLinkCount() const;
  // A complete file put in place together with the volumes of Link, all or
  // nothing (the table); Packwright removes it when the link fails. False
  // when the component is not loaded.
  bool AddCompanionFile(const CString& temporary, const CString& final_path);
  // The journal by which a later run finishes a set that a killed run left
  // half in place.
  bool SetJournal(const CString& path);
  // With true, Link writes every volume, also one that stands current.
  bool SetRewriteAll(bool rewrite_all);
  // After Link: kVolumeWritten, kVolumeCurrent or kVolumeNotLinked for
  // drive index 0 to 25.
  int32_t GetVolumeState(int32_t drive_index) const;
  // Writes the volumes. kFailed after an error has been shown; kClosed, after
  // a notice that the link was interrupted, when the user closed the window
  // during the link (the worker was cancelled, the earlier volumes stand).
  // A close that came only once every volume was in place gives kDone.
  StepResult Link();
  // Stops a link that is going at the worker's next safe point and waits
  // for it (the earlier volumes stand, or the journal names a set the next
  // run completes); nothing when no link goes. For the end of the session,
  // from inside the pump of Link.
  void StopLink();

 private:
  // Forgets the registrations, releases the component object, then unloads
  // the library.
  void Unload();
  // Shows the worker's progress as title and status line when it changed.
  void ShowProgress(CString* shown);
  // Shows the error of a link that ended with `error` (ArchiveLinkError or
  // unknown).
  void ReportLinkError(int32_t error);

  CComponent<IArchiveLinkerAwait> linker_;
  // Every link number registered: those of the archive's range (1 to
  // kArchiveHighestLink) marked by number, with the highest of them (0 for
  // none); any other in the set.
  std::vector<bool> in_range_links_;
  int32_t highest_in_range_ = 0;
  std::set<int32_t> other_links_;
  COutputWindow* window_ = nullptr;  // not owned
  CString journal_;                  // as SetJournal named it
};
