// Packwright's one export.
#include <new>

#include "archive_linker_interface.h"
#include "component_export.h"
#include "packwright/qpk_linker.h"

// A new linker holding one reference, as IArchiveLinker for Packwright's
// identifier, as IArchiveLinkerSet for the set's and as IArchiveLinkerAwait
// for the wait's; null for any other identifier or when no object can be
// made.
extern "C" SONBINDER_EXPORT void* CreateInterface(const void* interface_id) {
  if (interface_id == nullptr) return nullptr;
  const bool await = SameInterfaceId(interface_id, kArchiveLinkerAwaitId);
  const bool set = SameInterfaceId(interface_id, kArchiveLinkerSetId);
  if (!await && !set && !SameInterfaceId(interface_id, kArchiveLinkerId)) return nullptr;
  try {
    CQpkLinker* linker = new CQpkLinker;
    if (await) return static_cast<IArchiveLinkerAwait*>(linker);
    if (set) return static_cast<IArchiveLinkerSet*>(linker);
    return static_cast<IArchiveLinker*>(linker);
  } catch (...) {
    return nullptr;
  }
}
