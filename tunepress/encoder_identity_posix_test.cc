#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "tunepress/encoder_identity.h"

namespace {

// The Linux build's encodings are known by the system and processor it
// runs on, so a cache never hands them to the Windows build.
TEST(EncoderIdentityPosixTest, EndsWithTheSystemAndProcessor) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const std::string platform = std::string("; platform ") + names.sysname + "-" + names.machine;
  const std::string text = tunepress::EncoderIdentityText();
  ASSERT_GE(text.size(), platform.size()) << text;
  EXPECT_EQ(text.substr(text.size() - platform.size()), platform) << text;
}

}  // namespace
