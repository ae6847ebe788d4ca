#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// SHA-256 from the system's own implementation (libcrypto on POSIX, BCrypt
// on Windows), fed in pieces. Not copyable; one object per thread.
namespace platform {

constexpr int kSha256Size = 32;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds `size` bytes to the message.
  void Add(const void* data, size_t size);
  // Writes the digest of everything added into `digest` and starts a new,
  // empty message. False (and `digest` all zero) when the system could not
  // make a hash object or a step of it failed.
  bool Finish(uint8_t digest[kSha256Size]);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of one whole buffer; false as Finish.
bool Sha256Of(const void* data, size_t size, uint8_t digest[kSha256Size]);

// 64 lower-case hexadecimal digits of a digest.
std::string Sha256Hex(const uint8_t digest[kSha256Size]);

}  // namespace platform
