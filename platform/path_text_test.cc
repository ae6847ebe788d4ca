/*
 * Checks separator and extension handling on CP932 paths, with double-byte characters and lead
 * bytes cut off at the end.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathTextTest, BackslashesBecomeSlashesExceptTrailBytes) {
  EXPECT_EQ(platform::ToSlashSeparators("se\\ogg\\a.wav"), "se/ogg/a.wav");
  // 0x95 0x5C is one character; its second byte equals '\' and must stay.
  EXPECT_EQ(platform::ToSlashSeparators("C:\\\x95\x5C\\Dir.hed"), "C:/\x95\x5C/Dir.hed");
  EXPECT_EQ(platform::ToSlashSeparators("a/b"), "a/b");
  // A lead byte with nothing after it must not make the scan read past the end.
  EXPECT_EQ(platform::ToSlashSeparators("end\x95"), "end\x95");
}

TEST(PathTextTest, LastExtensionIsReplacedOrAppended) {
  struct Case {
    const char* path;
    const char* replaced;
  };
  const Case cases[] = {
      {"seWA.txt", "seWA.wai"},      {"soundWAQtxt", "soundWAQtxt.wai"}, {"a.b.c", "a.b.wai"},
      {"set.old\\table", "set.wai"}, {"dir/.hidden", "dir/.wai"},        {"", ".wai"},
      {"a\x81.b", "a\x81.b.wai"},  // the byte after a lead byte is never a dot
      {"ab\x81", "ab\x81.wai"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::ReplaceLastExtension(c.path, ".wai"), c.replaced);
  }
}

}  // namespace
