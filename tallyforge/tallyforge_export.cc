#include "component_export.h"
#include "interface_id.h"
#include "tallyforge/xxi_compiler.h"
#include "xxi_compiler_interface.h"

namespace {

// The library's one compiler object; it lives as long as the library is
// loaded, whatever AddRef and Release are called.
CXxiCompiler g_compiler;

}  // namespace

extern "C" SONBINDER_EXPORT void* CreateInterface(const void* interface_id) {
  if (interface_id == nullptr || !SameInterfaceId(interface_id, kXxiCompilerId)) return nullptr;
  return static_cast<IXxiCompiler*>(&g_compiler);
}
