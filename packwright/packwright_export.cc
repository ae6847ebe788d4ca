// Packwright's one export.
#include <new>

#include "archive_linker_interface.h"
#include "component_export.h"
#include "packwright/qpk_linker.h"

// A new linker holding one reference for Packwright's identifier; null for
// any other identifier or when no object can be made.
extern "C" SONBINDER_EXPORT void* CreateInterface(const void* interface_id) {
  if (interface_id == nullptr || !SameInterfaceId(interface_id, kArchiveLinkerId)) return nullptr;
  try {
    return static_cast<IArchiveLinker*>(new CQpkLinker);
  } catch (...) {
    return nullptr;
  }
}
