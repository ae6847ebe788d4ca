/*
 * Each test runs a table of names through OggFolderOf or OggNameOf and compares the results as
 * text, printing the row's input when one fails.
 */
#include "script/ogg_name.h"

#include <gtest/gtest.h>

namespace {

TEST(OggNameTest, OggFolderIsTheSourceFoldersOggFolder) {
  const struct {
    const char* source_folder;
    const char* ogg_folder;
  } cases[] = {
      {"se\\", "se\\ogg\\"},
      {"", "ogg\\"},
      {"voice/main\\", "voice/main\\ogg\\"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(OggFolderOf(c.source_folder).GetText(), c.ogg_folder) << c.source_folder;
  }
}

TEST(OggNameTest, OggNameReplacesTheLastThreeBytes) {
  const struct {
    const char* wav_name;
    bool named;
    const char* ogg_name;
  } cases[] = {
      {"se001.wav", true, "se001.ogg"},
      {"SE001.WAV", true, "SE001.ogg"},
      {"\x95\x5C.wav", true, "\x95\x5C.ogg"},  // a CP932 name
      {"wav", true, "ogg"},
      {"se001", true, "seogg"},
      {"av", false, "unchanged"},
      {"", false, "unchanged"},
  };
  for (const auto& c : cases) {
    // The preset text shows that a refused name leaves the output alone: "av" has two bytes, so
    // OggNameOf returns before it assigns.
    CString ogg_name = "unchanged";
    EXPECT_EQ(OggNameOf(c.wav_name, &ogg_name), c.named) << c.wav_name;
    EXPECT_STREQ(ogg_name.GetText(), c.ogg_name) << c.wav_name;
  }
}

}  // namespace
