#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ogg_encoder_identity_interface.h"

namespace tunepress {

// The identity text: "Tunepress <version> (sources <hash>); <libvorbis's
// version string>; vendor <the stream's vendor string>; libogg <version>;
// maths <the maths set libvorbis is linked with>; build <digest>", where the
// digest covers libvorbis's source version and the flags libvorbis and the
// maths set were compiled with (tools/build-deps.sh). The Linux and the
// Windows build write the same bytes, so their texts are the same; the
// text changes whenever the bytes could.
std::string EncoderIdentityText();

// Tunepress's IOggEncoderIdentity: a reference count and the text above.
class CEncoderIdentity final : public IOggEncoderIdentity {
 public:
  CEncoderIdentity() = default;
  CEncoderIdentity(const CEncoderIdentity&) = delete;
  CEncoderIdentity& operator=(const CEncoderIdentity&) = delete;

  int32_t AddRef() override;
  int32_t Release() override;
  int32_t GetIdentity(char* buffer, int32_t size) override;

 private:
  ~CEncoderIdentity() = default;

  std::atomic<int32_t> references_{1};
};

}  // namespace tunepress
