#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/loudness_library.h"

// The only test of its program: what is loaded depends on what ran before.
namespace {

bool LoudnessLoaded() {
  void* library = ::dlopen("libebur128.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  ::dlclose(library);
  return true;
}

TEST(LoudnessLoadTest, Libebur128IsLoadedByTheFirstCallOnly) {
  ASSERT_FALSE(LoudnessLoaded()) << "a program that has measured nothing has libebur128 loaded";
  std::string failure;
  const platform::LoudnessApi* api = platform::LoudnessLibrary(&failure);
  ASSERT_NE(api, nullptr) << failure;
  EXPECT_TRUE(LoudnessLoaded());
  int major = -1;
  int minor = -1;
  int patch = -1;
  api->get_version(&major, &minor, &patch);
  EXPECT_EQ(major, 1);
  ebur128_state* state = api->init(2, 48000, EBUR128_MODE_I);
  ASSERT_NE(state, nullptr);
  api->destroy(&state);
  EXPECT_EQ(state, nullptr);
  // Asked again: the same table, the library loaded once.
  EXPECT_EQ(platform::LoudnessLibrary(), api);
}

}  // namespace
