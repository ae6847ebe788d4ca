#include <openssl/evp.h>

#include <cstring>

#include "platform/sha256.h"

namespace platform {

// An EVP digest context, made afresh for every message.
struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  bool failed = false;

  void Start() {
    if (context == nullptr) context = EVP_MD_CTX_new();
    failed = context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1;
  }
  ~State() {
    if (context != nullptr) EVP_MD_CTX_free(context);
  }
};

Sha256::Sha256() : state_(new State) { state_->Start(); }

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size) {
  if (state_->failed || size == 0) return;
  if (EVP_DigestUpdate(state_->context, data, size) != 1) state_->failed = true;
}

bool Sha256::Finish(uint8_t digest[kSha256Size]) {
  unsigned int length = 0;
  bool ok = !state_->failed && EVP_DigestFinal_ex(state_->context, digest, &length) == 1 &&
            length == static_cast<unsigned int>(kSha256Size);
  if (!ok) std::memset(digest, 0, kSha256Size);
  state_->Start();
  return ok;
}

}  // namespace platform
