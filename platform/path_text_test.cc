#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathTextTest, BackslashesBecomeSlashesExceptTrailBytes) {
  EXPECT_EQ(platform::ToSlashSeparators("se\\ogg\\a.wav"), "se/ogg/a.wav");
  EXPECT_EQ(platform::ToSlashSeparators("C:\\\x95\x5C\\Dir.hed"), "C:/\x95\x5C/Dir.hed");
  EXPECT_EQ(platform::ToSlashSeparators("a/b"), "a/b");
  EXPECT_EQ(platform::ToSlashSeparators("end\x95"), "end\x95");
}

}  // namespace
