// Names Windows takes for one file that differ in more than ASCII letter
// case: letter case of other scripts, trailing dots and spaces. The system
// finds the name taken, and the entry takes the next number; the file that
// stands is never opened.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "inspect/extract_names.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"

namespace {

TEST(ExtractNamesWin32Test, NamesTheSystemTakesForOneAreNumbered) {
  const struct {
    const char* standing;  // UTF-8, in the folder before
    const char* stored;    // CP932 (this file's literals), the entry's name
    const char* given;     // CP932
  } cases[] = {
      {u8"Ａ.wav", "ａ.wav", "ａ (2).wav"},
      {u8"Σ.wav", "σ.wav", "σ (2).wav"},
      {u8"Д.wav", "д.wav", "д (2).wav"},
      {"a.wav", "a.wav.", "a.wav (2)."},
      {"a.wav", "a.wav ", "a (2).wav "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    test_support::TempFolder dir;
    dir.Write(c.standing, "from before");
    std::string prefix;
    ASSERT_TRUE(platform::SystemTextToCp932(dir.path(), &prefix));
    std::set<std::string> taken;
    std::string path;
    platform::FileHandle file = platform::kInvalidFile;
    ASSERT_TRUE(CreateExtractedFile(prefix, c.stored, &taken, &path, &file));
    EXPECT_TRUE(platform::WriteFile(file, "new", 3));
    platform::CloseFile(file);
    EXPECT_EQ(path, prefix + c.given);
    EXPECT_EQ(dir.Read(c.standing), "from before");
  }
}

}  // namespace
