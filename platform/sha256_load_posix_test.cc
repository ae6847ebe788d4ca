#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/sha256.h"

// The only test of its program: what is loaded depends on what ran before.
namespace {

bool CryptoLoaded() {
  void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  ::dlclose(library);
  return true;
}

TEST(Sha256LoadTest, LibcryptoIsLoadedByTheFirstHashOnly) {
  ASSERT_FALSE(CryptoLoaded()) << "a program that has hashed nothing has libcrypto loaded";
  uint8_t digest[platform::kSha256Size];
  ASSERT_TRUE(platform::Sha256Of("abc", 3, digest));
  EXPECT_EQ(platform::Sha256Hex(digest),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(CryptoLoaded());
}

}  // namespace
