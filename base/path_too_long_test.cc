// The line for a path too long for the system, byte for byte.
#include "base/path_too_long.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "testing/test_support.h"

namespace {

using Over = platform::PathLengthVerdict::Over;

// Fills in each verdict by hand, so the wording is checked for both units and for the Windows
// setting on whatever system runs the test.
TEST(PathTooLongTest, EachVerdictHasItsLine) {
  struct Case {
    Over over;
    size_t length;
    // With 0 the expected text gives the length alone, as in the row of 250.
    size_t limit;
    // Goes into setting_lifts_limit. The first kOneName row has it true and still expects no word
    // of the setting.
    bool setting;
    bool bytes;
    const char* text;
  } cases[] = {
      {Over::kNo, 300, 259, true, false, ""},
      {Over::kWholePath, 300, 259, true, false,
       "[C:\\p\\x.ogg]のパスが長すぎます（300文字、上限259文字）。Windowsの長いパスの設定"
       "（LongPathsEnabled）を有効にするか、浅いフォルダに移してください"},
      {Over::kWholePath, 250, 0, true, false,
       "[C:\\p\\x.ogg]のパスが長すぎます（250文字）。Windowsの長いパスの設定"
       "（LongPathsEnabled）を有効にするか、浅いフォルダに移してください"},
      {Over::kWholePath, 4200, 4095, false, true,
       "[C:\\p\\x.ogg]"
       "のパスが長すぎます（4200バイト、上限4095バイト）。浅いフォルダに移してください"},
      {Over::kOneName, 263, 255, true, false,
       "[C:\\p\\x.ogg]のパスが長すぎます（ファイル名またはフォルダ名が263文字、上限255文字）。"
       "名前を短くしてください"},
      {Over::kOneName, 263, 255, false, true,
       "[C:\\p\\x.ogg]のパスが長すぎます（ファイル名またはフォルダ名が263バイト、上限255バイト）。"
       "名前を短くしてください"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Cp932ToUtf8ForDisplay(c.text));
    platform::PathLengthVerdict verdict;
    verdict.over = c.over;
    verdict.length = c.length;
    verdict.limit = c.limit;
    verdict.setting_lifts_limit = c.setting;
    verdict.in_bytes = c.bytes;
    EXPECT_EQ(std::string(PathTooLongText("C:\\p\\x.ogg", verdict).GetText()), c.text);
  }
}

// The line follows a failed call on the path (or a name made from it) and
// is empty after a failure that had nothing to do with the length.
TEST(PathTooLongTest, TheLineFollowsTheFailedCall) {
  test_support::TempFolder dir;
  const std::string missing = dir.Path("missing/x.ogg");
  // The folder "missing" does not exist, so this fails for a reason other than length. The call
  // must come directly before PathTooLongLine, which judges the last failure.
  ASSERT_EQ(platform::CreateFileForWrite(missing.c_str()), platform::kInvalidFile);
  EXPECT_EQ(std::string(PathTooLongLine(missing.c_str()).GetText()), "");
  const std::string name = dir.Path("x.ogg");
  // The last name is 5 + 1 + 260 = 266 characters long, over the limit of 255 for one name.
  const std::string refused = name + "." + std::string(260, 't');
  ASSERT_EQ(platform::CreateFileForWrite(refused.c_str()), platform::kInvalidFile);
  // Asks with the short name although the longer one was refused: the text must show the path
  // given here, but the length of the name that failed.
  const std::string line = PathTooLongLine(name.c_str()).GetText();
  const std::string unit = platform::SystemPathLimits().in_bytes ? "バイト" : "文字";
  EXPECT_EQ(line, "\n[" + name + "]のパスが長すぎます（ファイル名またはフォルダ名が266" + unit +
                      "、上限255" + unit + "）。名前を短くしてください");
}

}  // namespace
