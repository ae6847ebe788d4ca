#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cstring>
#include <mutex>

#include "platform/sha256.h"
#include "platform/system_library_posix.h"

// The program does not link libcrypto: it is loaded when the first hash is
// made, so that a run that hashes nothing (no encode cache, no remembered
// measurements) does not pay for loading and relocating it at every start.
// <openssl/evp.h> gives the types only; the library is the one of the
// headers' major version.
namespace platform {
namespace {

#define SONBINDER_TEXT_OF(x) #x
#define SONBINDER_SHLIB_NAME(version) "libcrypto.so." SONBINDER_TEXT_OF(version)
constexpr char kCryptoLibrary[] = SONBINDER_SHLIB_NAME(OPENSSL_SHLIB_VERSION);
#undef SONBINDER_SHLIB_NAME
#undef SONBINDER_TEXT_OF

// The libcrypto functions a hash calls; all null when it could not be loaded.
struct CryptoApi {
  EVP_MD_CTX* (*context_new)() = nullptr;
  void (*context_free)(EVP_MD_CTX* context) = nullptr;
  const EVP_MD* (*sha256)() = nullptr;
  int (*digest_init)(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) = nullptr;
  int (*digest_update)(EVP_MD_CTX* context, const void* data, size_t size) = nullptr;
  int (*digest_final)(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) = nullptr;
};

void LoadCrypto(CryptoApi* api) {
  // A failure is every digest's failure (Sha256::Finish); its text is not
  // shown anywhere.
  std::string failure;
  void* library = OpenSystemLibrary(kCryptoLibrary, &failure);
  if (library == nullptr) return;
  CryptoApi found;
  if (!FindSystemFunction(library, kCryptoLibrary, "EVP_MD_CTX_new", &found.context_new,
                          &failure) ||
      !FindSystemFunction(library, kCryptoLibrary, "EVP_MD_CTX_free", &found.context_free,
                          &failure) ||
      !FindSystemFunction(library, kCryptoLibrary, "EVP_sha256", &found.sha256, &failure) ||
      !FindSystemFunction(library, kCryptoLibrary, "EVP_DigestInit_ex", &found.digest_init,
                          &failure) ||
      !FindSystemFunction(library, kCryptoLibrary, "EVP_DigestUpdate", &found.digest_update,
                          &failure) ||
      !FindSystemFunction(library, kCryptoLibrary, "EVP_DigestFinal_ex", &found.digest_final,
                          &failure)) {
    CloseSystemLibrary(library);
    return;
  }
  // The library stays loaded for the process's life.
  *api = found;
}

// libcrypto, loaded by whichever thread makes the first hash.
const CryptoApi& Crypto() {
  static CryptoApi api;
  static std::once_flag loaded;
  std::call_once(loaded, [] { LoadCrypto(&api); });
  return api;
}

}  // namespace

// An EVP digest context, made afresh for every message; none (and every
// message failed) when libcrypto could not be loaded.
struct Sha256::State {
  const CryptoApi& crypto = Crypto();
  EVP_MD_CTX* context = nullptr;
  bool failed = false;

  void Start() {
    if (crypto.context_new == nullptr) {
      failed = true;
      return;
    }
    if (context == nullptr) context = crypto.context_new();
    failed = context == nullptr || crypto.digest_init(context, crypto.sha256(), nullptr) != 1;
  }
  ~State() {
    if (context != nullptr) crypto.context_free(context);
  }
};

Sha256::Sha256() : state_(new State) { state_->Start(); }

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size) {
  if (state_->failed || size == 0) return;
  if (state_->crypto.digest_update(state_->context, data, size) != 1) state_->failed = true;
}

bool Sha256::Finish(uint8_t digest[kSha256Size]) {
  unsigned int length = 0;
  bool ok = !state_->failed && state_->crypto.digest_final(state_->context, digest, &length) == 1 &&
            length == static_cast<unsigned int>(kSha256Size);
  if (!ok) std::memset(digest, 0, kSha256Size);
  state_->Start();
  return ok;
}

}  // namespace platform
