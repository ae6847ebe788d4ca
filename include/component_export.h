#pragma once

// Every component exports exactly one function, found by name at run time:
//   extern "C" SONBINDER_EXPORT void* CreateInterface(const void* id);
// It answers the component's interface object for a known identifier, or null.
// Everything else in a component is built with hidden visibility.
#if defined(_WIN32)
#define SONBINDER_EXPORT __declspec(dllexport)
#else
#define SONBINDER_EXPORT __attribute__((visibility("default")))
#endif

using CreateInterfaceFunction = void* (*)(const void* interface_id);

// The export's name, as looked up in a loaded component.
constexpr const char kCreateInterfaceExport[] = "CreateInterface";
