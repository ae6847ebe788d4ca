#include <new>

#include "component_export.h"
#include "interface_id.h"
#include "ogg_encoder_interface.h"
#include "tunepress/vorbis_encoder.h"

// A new encoder holding one reference for every call with Tunepress's
// identifier; null for another identifier or when memory runs out.
extern "C" SONBINDER_EXPORT void* CreateInterface(const void* interface_id) {
  if (interface_id == nullptr || !SameInterfaceId(interface_id, kOggEncoderId)) return nullptr;
  IOggEncoder* encoder = new (std::nothrow) tunepress::CVorbisEncoder();
  return encoder;
}
