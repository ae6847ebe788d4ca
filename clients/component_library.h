#pragma once

#include "component_export.h"
#include "interface_id.h"
#include "platform/library.h"

// Loads the component `file_name` from the program's folder, unless
// *library holds it already, and asks its CreateInterface for `id`. Answers
// the interface object, or null when the library, its export or the
// interface is missing. A library that loaded stays in *library, for the
// caller to unload after it has released the object.
inline void* CreateComponentInterface(const char* file_name, const InterfaceId& id,
                                      platform::LibraryHandle* library) {
  if (*library == nullptr) *library = platform::OpenComponentLibrary(file_name);
  if (*library == nullptr) return nullptr;
  auto create = reinterpret_cast<CreateInterfaceFunction>(
      platform::FindLibraryExport(*library, kCreateInterfaceExport));
  return create != nullptr ? create(&id) : nullptr;
}
