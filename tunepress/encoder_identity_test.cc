#include "tunepress/encoder_identity.h"

#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <string>

namespace {

TEST(EncoderIdentityTest, NamesTunepressLibvorbisItsVendorAndLibogg) {
  const std::string text = tunepress::EncoderIdentityText();
  EXPECT_EQ(text.rfind("Tunepress ", 0), 0u) << text;
  EXPECT_NE(text.find("(sources "), std::string::npos) << text;
  EXPECT_NE(text.find(vorbis_version_string()), std::string::npos) << text;
  // The vendor string of libvorbis's encoder names the library.
  EXPECT_NE(text.find("; vendor Xiph.Org libVorbis"), std::string::npos) << text;
  EXPECT_NE(text.find("; libogg 1."), std::string::npos) << text;
}

// Both builds write the same bytes, so the text names what the bytes
// follow (the maths set, a digest of the libraries' sources and flags) and
// not the system or processor it was built for.
TEST(EncoderIdentityTest, NamesTheMathsSetAndTheBuildButNoPlatform) {
  const std::string text = tunepress::EncoderIdentityText();
  const std::string maths = "; maths musl ";
  const size_t at = text.find(maths);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string build = "; build ";
  const size_t build_at = text.find(build, at);
  ASSERT_NE(build_at, std::string::npos) << text;
  const std::string digest = text.substr(build_at + build.size());
  EXPECT_EQ(digest.size(), 16u) << text;
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  for (const char* platform : {"platform", "Linux", "Windows", "x86_64", "i686"}) {
    EXPECT_EQ(text.find(platform), std::string::npos) << platform << " in " << text;
  }
}

TEST(EncoderIdentityTest, CopiesOnlyIntoABufferThatHoldsTextAndZero) {
  IOggEncoderIdentity* identity = new tunepress::CEncoderIdentity();
  const std::string text = tunepress::EncoderIdentityText();
  const int32_t length = identity->GetIdentity(nullptr, 0);
  ASSERT_EQ(length, static_cast<int32_t>(text.size()));
  std::string small(length, '#');
  EXPECT_EQ(identity->GetIdentity(&small[0], length), length);
  EXPECT_EQ(small, std::string(length, '#'));
  std::string whole(length + 1, '#');
  EXPECT_EQ(identity->GetIdentity(&whole[0], length + 1), length);
  EXPECT_EQ(whole, text + '\0');
  EXPECT_EQ(identity->AddRef(), 2);
  EXPECT_EQ(identity->Release(), 1);
  EXPECT_EQ(identity->Release(), 0);
}

}  // namespace
