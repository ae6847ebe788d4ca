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

// One component object and the library its code lives in. The object is
// always released before the library is unloaded: on Reset and when the
// holder goes.
template <class Interface>
class CComponent {
 public:
  CComponent() = default;
  ~CComponent() { Reset(); }
  CComponent(const CComponent&) = delete;
  CComponent& operator=(const CComponent&) = delete;

  // Loads `file_name` and creates its `id` object, unless an object is held
  // already. True when an object is held.
  bool Load(const char* file_name, const InterfaceId& id) {
    if (object_ == nullptr) {
      object_ = static_cast<Interface*>(CreateComponentInterface(file_name, id, &library_));
    }
    return object_ != nullptr;
  }
  // A further object of the loaded library, holding one reference for the
  // caller, who releases it before Reset. Null before a successful Load.
  Interface* CreateAnother(const char* file_name, const InterfaceId& id) {
    if (object_ == nullptr) return nullptr;
    return static_cast<Interface*>(CreateComponentInterface(file_name, id, &library_));
  }
  // An object of another interface `id` of the loaded library, holding one
  // reference for the caller, who releases it before Reset. Null before a
  // successful Load, or when the library does not know `id`.
  void* CreateOther(const char* file_name, const InterfaceId& id) {
    if (object_ == nullptr) return nullptr;
    return CreateComponentInterface(file_name, id, &library_);
  }
  // Releases the object, then unloads the library.
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
    if (library_ != nullptr) platform::CloseComponentLibrary(library_);
    library_ = nullptr;
  }
  // The object; null before a successful Load and after Reset.
  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }

 private:
  platform::LibraryHandle library_ = nullptr;
  Interface* object_ = nullptr;  // one reference owned
};
