// windows.h first: bcrypt.h needs its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <cstring>

#include "platform/sha256.h"

namespace platform {

// A BCrypt hash object of the SHA-256 provider, made afresh for every
// message. BCryptHashData takes at most a ULONG at a time.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;

  void Start() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    hash = nullptr;
    if (algorithm == nullptr && !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(
                                    &algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      algorithm = nullptr;
    }
    failed = algorithm == nullptr ||
             !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    if (failed) hash = nullptr;
  }
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(new State) { state_->Start(); }

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (!state_->failed && size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), piece, 0))) {
      state_->failed = true;
    }
    bytes += piece;
    size -= piece;
  }
}

bool Sha256::Finish(uint8_t digest[kSha256Size]) {
  bool ok =
      !state_->failed && BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, kSha256Size, 0));
  if (!ok) std::memset(digest, 0, kSha256Size);
  state_->Start();
  return ok;
}

}  // namespace platform
