#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ogg_encoder_identity_interface.h"

namespace tunepress {

// The identity text: "Tunepress <version> (sources <hash>); <libvorbis's
// version string>; vendor <the stream's vendor string>; libogg <version>;
// platform <system>-<processor>" ("Linux-x86_64", "Windows-i686"). The
// platform is named because the two builds' maths libraries round a few of
// the encoder's table values differently, so their streams may differ.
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
