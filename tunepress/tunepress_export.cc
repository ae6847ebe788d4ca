#include <new>

#include "component_export.h"
#include "interface_id.h"
#include "ogg_encoder_identity_interface.h"
#include "ogg_encoder_interface.h"
#include "tunepress/encoder_identity.h"
#include "tunepress/stream_encoder.h"
#include "tunepress/vorbis_encoder.h"

// A new object holding one reference for every call with one of Tunepress's
// identifiers (the encoder, the streaming encoder, or its identity); null for another identifier
// or when memory runs out.
extern "C" SONBINDER_EXPORT void* CreateInterface(const void* interface_id) {
  if (interface_id == nullptr) return nullptr;
  if (SameInterfaceId(interface_id, kOggEncoderId)) {
    IOggEncoder* encoder = new (std::nothrow) tunepress::CVorbisEncoder();
    return encoder;
  }
  if (SameInterfaceId(interface_id, kOggStreamEncoderId)) {
    IOggStreamEncoder* encoder = new (std::nothrow) tunepress::CVorbisStreamEncoder();
    return encoder;
  }
  if (SameInterfaceId(interface_id, kOggEncoderIdentityId)) {
    IOggEncoderIdentity* identity = new (std::nothrow) tunepress::CEncoderIdentity();
    return identity;
  }
  return nullptr;
}
