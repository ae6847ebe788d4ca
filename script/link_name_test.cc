/*
 * Pins the naming rules with literal names, the expected texts written out rather than computed.
 * The cases sit on the edges of the byte counts: names of five and six bytes, one shorter than an
 * extension, endings without a dot and a folder with one.
 */
#include "script/link_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkNameTest, KindIsTheSixthByteFromTheEnd) {
  struct Case {
    const char* name;
    bool ok;
    LinkKind kind;
  };
  const Case cases[] = {
      {"soundWA.qpk", true, kLinkKindW},  {"musicBA.qpk", true, kLinkKindB},
      {"WA.qpk", true, kLinkKindW},       {"A.qpk", false, kLinkKindW},
      {"soundXA.qpk", false, kLinkKindW}, {"soundwA.qpk", false, kLinkKindW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the other kind makes a call that returns true without writing `kind` fail.
    LinkKind kind = kLinkKindB == c.kind ? kLinkKindW : kLinkKindB;  // not the expected one
    EXPECT_EQ(LinkKindOf(CString(c.name), &kind), c.ok);
    if (c.ok) {
      EXPECT_EQ(kind, c.kind);
    }
  }
}

// Six bytes is the shortest name taken: "sA.qpk" leaves "s", while the five bytes of "A.qpk" would
// leave an empty base.
TEST(LinkNameTest, BaseNameDropsTheVolumeLetterAndExtension) {
  CString base;
  ASSERT_TRUE(LinkBaseNameOf(CString("soundWA.qpk"), &base));
  EXPECT_STREQ(base.GetText(), "soundW");
  ASSERT_TRUE(LinkBaseNameOf(CString("sA.qpk"), &base));
  EXPECT_STREQ(base.GetText(), "s");
  EXPECT_FALSE(LinkBaseNameOf(CString("A.qpk"), &base));
}

TEST(LinkNameTest, VolumeFileIsTheBaseNameAndTheVolumesLetter) {
  EXPECT_STREQ(VolumeFileNameOf(CString("soundW"), 1).GetText(), "soundWA.qpk");
  EXPECT_STREQ(VolumeFileNameOf(CString("soundW"), 26).GetText(), "soundWZ.qpk");
  // The second byte of this double-byte character equals a backslash; the case shows that it
  // passes through unchanged.
  EXPECT_STREQ(VolumeFileNameOf(CString("data\\\x95\x5CW"), 3).GetText(), "data\\\x95\x5CWC.qpk");
}

TEST(LinkNameTest, TableNameReplacesTheLastThreeBytes) {
  EXPECT_STREQ(TableNameOf(CString("soundWA.qpk"), kLinkKindW).GetText(), "soundWA.txt");
  EXPECT_STREQ(TableNameOf(CString("musicBA.qpk"), kLinkKindB).GetText(), "musicBA.bgi");
  EXPECT_STREQ(TableNameOf(CString("ab"), kLinkKindW).GetText(), "abtxt");
}

// When the ending has no dot, an earlier one decides: "so.undWAQPKX" becomes the text name
// "so.undWAQtxt", whose last dot follows "so", giving "so.wai".
TEST(LinkNameTest, FinishedTableIsTheCompiledTextOrTheBgi) {
  struct Case {
    const char* link_name;
    LinkKind kind;
    const char* table;
  };
  const Case cases[] = {
      {"soundWA.QPK", kLinkKindW, "soundWA.wai"},
      {"soundWAQPKX", kLinkKindW, "soundWAQtxt.wai"},
      {"so.undWA.QPK", kLinkKindW, "so.undWA.wai"},
      {"so.undWAQPKX", kLinkKindW, "so.wai"},
      {"set.old\\soundWAQPKX", kLinkKindW, "set.wai"},
      {"data\\soundWA.QPK", kLinkKindW, "data\\soundWA.wai"},
      {"musicBA.QPK", kLinkKindB, "musicBA.bgi"},
      {"musicBAQPKX", kLinkKindB, "musicBAQbgi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link_name);
    EXPECT_STREQ(FinishedTableNameOf(CString(c.link_name), c.kind).GetText(), c.table);
  }
}

}  // namespace
