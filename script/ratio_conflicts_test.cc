/*
 * Each test writes a small script into a temporary project, loads it with CLinkScript and compares
 * the messages of FindOggRatioConflicts, as whole texts and in order, with expected ones.
 * ConflictsOf does the writing, loading and asking; Conflict builds an expected message from the
 * row numbers and ratios. The folders are made on disk because two spellings of one folder can
 * only be matched by asking the file system.
 */
#include "script/ratio_conflicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/test_support.h"

namespace {

// The conflicts of the rows (each "drive, category, folder, kind, ratio,
// offset") in a project holding the folders se/ and vo/.
std::vector<std::string> ConflictsOf(const std::string& rows, int limit = 1000) {
  test_support::TempFolder dir;
  EXPECT_TRUE(test_support::CreateFolder(dir.Path("se")));
  EXPECT_TRUE(test_support::CreateFolder(dir.Path("vo")));
  dir.Write("Dir.hed", "\"#SonBinder\" \"seWA.QPK\"\r\n" + rows);
  // Must stay in force through both Load and FindOggRatioConflicts: "Dir.hed" and folder texts
  // such as "se\" are relative, and the folder comparison looks them up from the current folder.
  test_support::ScopedCurrentFolder in(dir.path());
  CLinkScript script;
  EXPECT_TRUE(script.Load("Dir.hed"));
  std::vector<std::string> texts;
  // The default limit of 1000 exceeds the rows of these scripts and is cut to their count, so all
  // of them are compared.
  for (const CString& message : FindOggRatioConflicts(script, limit)) {
    texts.push_back(message.GetText());
  }
  return texts;
}

// `folder` is the text of the earlier row, even where the later row spells it otherwise; rows
// count from 1.
std::string Conflict(const char* folder, int first, int second, int ratio_a, int ratio_b) {
  CString text;
  text.Format("[%s]%d番目と%d番目の行が同じフォルダを違うogg圧縮ratio(%dと%d)で指定しています",
              folder, first, second, ratio_a, ratio_b);
  return text.GetText();
}

TEST(RatioConflictsTest, OggRowsOfOneFolderMustShareTheirRatio) {
  const struct {
    const char* what;
    std::string rows;
    std::vector<std::string> conflicts;
  } cases[] = {
      {"one folder, two ratios",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"se\\\" \"ogg\" 50 100",
       {Conflict("se\\", 1, 2, 40, 50)}},
      {"one folder, one ratio",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"se\\\" \"ogg\" 40 100",
       {}},
      {"an ogg row and a wav row",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"se\\\" \"wav\" 50 100",
       {}},
      {"two folders", "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"vo\\\" \"ogg\" 50 100", {}},
      {"other separators",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"se/\" \"ogg\" 50 100",
       {Conflict("se\\", 1, 2, 40, 50)}},
      {"a . step",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \".\\se\\\" \"ogg\" 50 100",
       {Conflict("se\\", 1, 2, 40, 50)}},
      {"the current folder",
       "\"a\" 1 \"\" \"ogg\" 40 0 \"b\" 2 \".\\\" \"ogg\" 50 100",
       {Conflict("", 1, 2, 40, 50)}},
      {"a missing folder, by its text",
       "\"a\" 1 \"none\\\" \"ogg\" 40 0 \"b\" 2 \"none\\\" \"ogg\" 50 100",
       {Conflict("none\\", 1, 2, 40, 50)}},
      {"each later row against the first it meets",
       "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"vo\\\" \"ogg\" 40 100 \"c\" 3 \"se\\\" \"ogg\" 50 "
       "200 \"d\" 4 \"se\\\" \"ogg\" 50 300",
       {Conflict("se\\", 1, 3, 40, 50), Conflict("se\\", 1, 4, 40, 50)}},
  };
  // In the last case rows 3 and 4 are both held against row 1 and reported once each; between
  // themselves they agree on 50.
  for (const auto& c : cases) EXPECT_EQ(ConflictsOf(c.rows), c.conflicts) << c.what;
}

// Letter case counts as the file system counts it: one folder where it
// folds case (Windows), two names where it does not.
TEST(RatioConflictsTest, LetterCaseIsTheFileSystemsOwn) {
  // A separate folder finds out how names compare here: with only "se" created, "SE" is found just
  // where case is folded.
  test_support::TempFolder probe;
  ASSERT_TRUE(test_support::CreateFolder(probe.Path("se")));
  const bool folds = platform::IsFolder(probe.Path("SE").c_str());
  const std::vector<std::string> expected =
      folds ? std::vector<std::string>{Conflict("se\\", 1, 2, 40, 50)} : std::vector<std::string>{};
  EXPECT_EQ(ConflictsOf("\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"SE\\\" \"ogg\" 50 100"), expected);
}

TEST(RatioConflictsTest, OnlyTheGivenRowsAreHeldAgainstEachOther) {
  const std::string rows =
      "\"a\" 1 \"se\\\" \"ogg\" 40 0 \"b\" 2 \"se\\\" \"ogg\" 50 100 \"c\" 3 \"se\\\" \"ogg\" 60 "
      "200";
  // Row 3 has ratio 60 and would conflict with row 1, but a limit of 2 keeps it out. A limit of 1
  // leaves no pair to compare.
  EXPECT_EQ(ConflictsOf(rows, 2), std::vector<std::string>{Conflict("se\\", 1, 2, 40, 50)});
  EXPECT_TRUE(ConflictsOf(rows, 1).empty());
}

}  // namespace
