#include <gtest/gtest.h>

#include <string>

#include "tunepress/encoder_identity.h"

namespace {

// The Windows build's encodings are known as the 32-bit Windows build's, so
// a cache never hands them to the Linux build.
TEST(EncoderIdentityWin32Test, EndsWithWindowsI686) {
  const std::string platform = "; platform Windows-i686";
  const std::string text = tunepress::EncoderIdentityText();
  ASSERT_GE(text.size(), platform.size()) << text;
  EXPECT_EQ(text.substr(text.size() - platform.size()), platform) << text;
}

}  // namespace
