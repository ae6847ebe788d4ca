// The tests of every system; POSIX-only ones are in archive_linker_posix_test.cc.
#include "clients/archive_linker_test_fixture.h"

namespace {

TEST(VolumeTooLargeTextTest, NamesTheVolumeItsSizeAndTheLimit) {
  struct Case {
    const char* volume;
    uint64_t size;
    bool at_least;
    const char* text;
  } cases[] = {
      {"soundWA.qpk", kArchiveVolumeBytes + 256, false,
       "[soundWA.qpk]の大きさが上限を超えます(4294967312バイト、上限4294967056バイト)。"
       "一部の行を別のドライブ文字に分けてください"},
      {"se\\seWZ.qpk", 1ull << 40, true,
       "[se\\seWZ.qpk]の大きさが上限を超えます(1099511627776バイト以上、上限4294967056バイト)。"
       "一部の行を別のドライブ文字に分けてください"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(VolumeTooLargeText(c.volume, c.size, c.at_least).GetText()), c.text);
  }
}

#ifndef SONBINDER_TEST_WITHOUT_COMPONENT

TEST_F(ArchiveLinkerTest, BaseNameIsTheLinkNameLessItsLastFiveBytes) {
  {
    CArchiveLinker linker;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(linker.Init("A.qpk", &window_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("[A.qpk]ファイル名が異常です"));
  }
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sA.qpk", &window_));
  RegisterFiles(linker, 2, 4, 1);  // drive letter c: volume 3
  LinkOutcome link = CapturedLink(linker);
  EXPECT_EQ(link.result, StepResult::kDone);
  // The link's start is printed; its end is the caller's to print.
  EXPECT_EQ(link.out, platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***") + "\n");
  EXPECT_EQ(link.err, "");
  EXPECT_EQ(FileSize("sC.qpk"), 256 * 3 + 16u);
  EXPECT_EQ(FileSize("sA.qpk"), 0u);
}

TEST_F(ArchiveLinkerTest, EachLinkNumberIsRegisteredOnce) {
  CArchiveLinker linker;
  EXPECT_EQ(linker.GetLinkCount(), 0);  // nothing registered: no wait, 0
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(linker.GetLinkCount(), 0);
  folder_.Write("a.wav", "abc");
  EXPECT_TRUE(linker.Register("a.wav", 12, 0));
  EXPECT_FALSE(linker.Register("a.wav", 12, 1));  // from another category
  // Refused by Packwright, so not taken: the numbers stay free.
  EXPECT_FALSE(linker.Register("a.wav", 20, 26));
  EXPECT_FALSE(linker.Register("a.wav", 21, -1));
  EXPECT_FALSE(linker.Register("a.wav", 65536, 0));
  EXPECT_FALSE(linker.Register("a.wav", 0, 0));
  EXPECT_EQ(linker.GetLinkCount(), 12);
  EXPECT_TRUE(linker.Register("a.wav", 20, 0));
  EXPECT_TRUE(linker.Register("a.wav", 5, 0));
  EXPECT_EQ(linker.GetLinkCount(), 20);

  EXPECT_EQ(CapturedLink(linker).result, StepResult::kDone);
  // Packwright saw the first registration of 12 only: volume 1, 3 entries.
  EXPECT_EQ(FileSize("sndWA.qpk"), 256 * 5 + 16u);
  EXPECT_EQ(FileSize("sndWB.qpk"), 0u);
}

TEST_F(ArchiveLinkerTest, HighestLinkNumberIsTheCount) {
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  for (int32_t link : {5, 300, 17}) EXPECT_TRUE(linker.Register("x.wav", link, 0));
  EXPECT_EQ(linker.GetLinkCount(), 300);
  // A second Init starts afresh.
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(linker.GetLinkCount(), 0);
  EXPECT_TRUE(linker.Register("x.wav", 300, 0));
}

TEST_F(ArchiveLinkerTest, LinkWithoutAWorkerFailsWithItsMessage) {
  {
    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
    LinkOutcome link = CapturedLink(linker);
    EXPECT_EQ(link.result, StepResult::kFailed);  // nothing registered
    EXPECT_EQ(link.err, Notice("Packwright.dllがエラーを返しました"));
    EXPECT_EQ(link.out, "");
  }
  CArchiveLinker not_initialised;
  LinkOutcome link = CapturedLink(not_initialised);
  EXPECT_EQ(link.result, StepResult::kFailed);
  EXPECT_EQ(link.err, Notice("Packwright.dllがエラーを返しました"));
}

TEST_F(ArchiveLinkerTest, FailedLinkIsReportedOnceAndNotDone) {
  struct Case {
    const char* what;
    const char* source;  // written as "b.wav", or nothing when null
    bool volume_is_folder;
    const char* message;
  } cases[] = {
      {"missing source", nullptr, false, "[b.wav]ファイルが開けません。リンクを中止しました"},
      {"0-byte source", "", false,
       "リンクに失敗しました。メモリが足りないか、サイズが0のファイルがあります(ボリューム[sndWA."
       "qpk] ファイル[b.wav])"},
      {"folder in place of the volume", "b", true,
       "リンクに失敗しました。ファイルの読み書きができません(ボリューム[sndWA.qpk])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RemoveTree(folder_.Path("b.wav"));
    test_support::RemoveTree(folder_.Path("sndWA.qpk"));
    if (c.source != nullptr) folder_.Write("b.wav", c.source);
    if (c.volume_is_folder) {
      ASSERT_TRUE(test_support::CreateFolder("sndWA.qpk"));
    }
    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
    ASSERT_TRUE(linker.Register("b.wav", 1, 0));
    LinkOutcome link = CapturedLink(linker);
    EXPECT_EQ(link.result, StepResult::kFailed);
    EXPECT_EQ(link.err, Notice(c.message));
    EXPECT_EQ(link.out, platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***") + "\n");
  }
}

// A file registered with the facts the caller examined goes to Packwright
// with them: stored when it is as examined, and told as any failed link
// when it is not, or is gone, by the time its volume is written.
TEST_F(ArchiveLinkerTest, AnExaminedFileIsLinkedAsExamined) {
  folder_.Write("b.wav", "abc");
  platform::FileFacts facts;
  ASSERT_TRUE(platform::GetReadableFileFacts("b.wav", &facts));
  platform::FileFacts larger = facts;
  ++larger.size;
  struct Case {
    const char* what;
    const platform::FileFacts* examined;
    bool source;
    const char* message;  // empty: linked
  } cases[] = {
      {"as examined", &facts, true, ""},
      {"examined larger", &larger, true,
       "リンクに失敗しました。ファイルの読み書きができません(ボリューム[sndWA.qpk] "
       "ファイル[b.wav])"},
      {"gone since", &facts, false, "[b.wav]ファイルが開けません。リンクを中止しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RemoveTree(folder_.Path("sndWA.qpk"));
    if (!c.source) {
      ASSERT_TRUE(test_support::RemovePlainFile(folder_.Path("b.wav")));
    }
    CArchiveLinker linker;
    ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
    ASSERT_TRUE(linker.Register("b.wav", 1, 0, c.examined));
    LinkOutcome link = CapturedLink(linker);
    if (*c.message == '\0') {
      EXPECT_EQ(link.result, StepResult::kDone);
      EXPECT_EQ(link.err, "");
      EXPECT_EQ(FileSize("sndWA.qpk"), 256 * 3 + 16u);
    } else {
      EXPECT_EQ(link.result, StepResult::kFailed);
      EXPECT_EQ(link.err, Notice(c.message));
      EXPECT_FALSE(test_support::PathExists(folder_.Path("sndWA.qpk")));
    }
  }
}

// A volume larger than the archive takes is refused before any file is
// written, in one message that names it, its size and the limit, and says
// what to do; the volumes that fit are not written either.
TEST_F(ArchiveLinkerTest, AVolumeTooLargeIsNamedWithItsSizeAndTheLimit) {
  folder_.Write("b.wav", "abc");
  platform::FileFacts huge;  // as examined: Packwright does not look again
  huge.size = 3ull << 30;
  huge.write_time = 1;
  CArchiveLinker linker;
  ASSERT_TRUE(linker.Init("sndWA.qpk", &window_));
  RegisterFiles(linker, 0, 1, 1);
  ASSERT_TRUE(linker.Register("b.wav", 2, 1, &huge));
  ASSERT_TRUE(linker.Register("b.wav", 3, 1, &huge));
  LinkOutcome link = CapturedLink(linker);
  EXPECT_EQ(link.result, StepResult::kFailed);
  // Tables of a sector each and two entries of 3 GiB and a sector.
  EXPECT_EQ(link.err, Notice("[sndWB.qpk]の大きさが上限を超えます(6442451984バイト、上限4294967056"
                             "バイト)。一部の行を別のドライブ文字に分けてください"));
  EXPECT_EQ(link.out, platform::Cp932ToUtf8ForDisplay("*** Link実行中 ***") + "\n");
  EXPECT_FALSE(test_support::PathExists(folder_.Path("sndWA.qpk")));
  EXPECT_FALSE(test_support::PathExists(folder_.Path("sndWB.qpk")));
}

#else  // SONBINDER_TEST_WITHOUT_COMPONENT

TEST_F(ArchiveLinkerTest, MissingComponentIsReportedOnce) {
  CArchiveLinker linker;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(linker.Init("sndWA.qpk", &window_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Notice("Packwright.dllが使用できません"));
  EXPECT_FALSE(linker.Register("a.wav", 1, 0));
  EXPECT_EQ(linker.GetLinkCount(), 0);
}

#endif  // SONBINDER_TEST_WITHOUT_COMPONENT

}  // namespace
