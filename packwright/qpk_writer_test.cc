// The tests of every system; POSIX-only ones are in qpk_writer_posix_test.cc.
#include "packwright/qpk_writer_test_fixture.h"

namespace {

TEST_F(QpkWriterTest, WorkedExampleVolumeThreeIsExactAndAlone) {
  ASSERT_TRUE(test_support::CreateFolder("se"));
  const std::string a = Content(1000, 1);
  const std::string bb = Content(256, 2);
  Source("se/a.wav", a);
  Source("bb.ogg", bb);
  Register(3, 4, "se\\a.wav");
  Register(3, 10, "bb.ogg");

  ASSERT_EQ(Link(), kLinkOk);

  std::string expected(2320, '\0');
  expected.replace(0, 12, Bytes({1, 0, 0, 2, 0, 0, 7, 0, 0, 9, 0, 0}));
  expected.replace(256 + 3 * 3, 3, Bytes({3, 1, 0}));  // link number 4
  expected.replace(256 + 3 * 9, 3, Bytes({3, 2, 0}));  // link number 10
  expected.replace(512, 32, Header32(1000, "a.wav"));
  expected.replace(544, 1000, a);  // then 248 bytes of fill up to sector 7
  expected.replace(1792, 32, Header32(256, "bb.ogg"));
  expected.replace(1824, 256, bb);  // then 224 bytes of fill up to sector 9
  expected.replace(
      2304, 16,
      Bytes({0x4E, 0x4C, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x03, 0x02, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Volume('C'), expected);
  EXPECT_EQ(VolumeFiles(), std::vector<std::string>{"sndC.qpk"});
  EXPECT_EQ(host_.volumes, std::vector<std::string>{"sndC.qpk"});
  EXPECT_EQ(host_.files, (std::vector<std::string>{"se\\a.wav", "bb.ogg"}));
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{50, 100, 100}));
}

TEST_F(QpkWriterTest, LinkMapTakesOneSectorUpToLinkNumber85) {
  for (int32_t highest : {85, 86}) {
    SCOPED_TRACE(highest);
    registry_ = CQpkRegistry();
    RegisterSmall(1, highest, 1);
    ASSERT_EQ(Link(), kLinkOk);
    const std::string volume = Volume('A');
    const uint32_t map_sectors = highest == 85 ? 1 : 2;
    ASSERT_EQ(volume.size(), 256 * (1 + map_sectors + 1) + 16u);
    EXPECT_EQ(SectorAt(volume, 0), 1u);
    EXPECT_EQ(SectorAt(volume, 3), 1 + map_sectors);
    EXPECT_EQ(SectorAt(volume, 6), 2 + map_sectors);
    // Only the highest link number's record is set; it may cross a sector.
    std::string map(256 * map_sectors, '\0');
    map.replace(3 * (highest - 1), 3, Bytes({1, 1, 0}));
    EXPECT_EQ(volume.substr(256, map.size()), map);
  }
}

TEST_F(QpkWriterTest, PointerTableTakesOneSectorUpTo83Entries) {
  for (int entries : {83, 84}) {
    SCOPED_TRACE(entries);
    registry_ = CQpkRegistry();
    RegisterSmall(2, 1, entries);
    ASSERT_EQ(Link(), kLinkOk);
    const std::string volume = Volume('B');
    const uint32_t table_sectors = entries == 83 ? 1 : 2;
    ASSERT_EQ(volume.size(), 256 * (table_sectors + 1 + entries) + 16u);
    EXPECT_EQ(SectorAt(volume, 0), table_sectors);
    for (int k = 1; k <= entries + 1; ++k) {
      ASSERT_EQ(SectorAt(volume, 3 * k), table_sectors + 1 + (k - 1)) << k;
    }
    // Zero behind the last record up to the end of the table.
    EXPECT_EQ(volume.substr(3 * (entries + 2), 256 * table_sectors - 3 * (entries + 2)),
              std::string(256 * table_sectors - 3 * (entries + 2), '\0'));
    EXPECT_EQ(volume.substr(volume.size() - 16, 11),
              Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 2, entries, 0}));
  }
}

TEST_F(QpkWriterTest, HeaderGrowsAtSixteenByteNamesAndExactSectorsGetNoFill) {
  const std::string name15 = "abcdefghijk.wav";
  const std::string name16 = "abcdefghijkl.wav";
  ASSERT_EQ(name15.size(), 15u);
  ASSERT_EQ(name16.size(), 16u);
  const std::string exact = Content(256 - 32, 3);     // h + s = 256: no fill
  const std::string over = Content(256 - 48 + 1, 4);  // h + s = 257: 255 bytes of fill
  Source(name15, exact);
  Source(name16, over);
  Source("z.wav", Content(5, 5));
  Register(1, 1, name15);
  Register(1, 2, name16);
  Register(1, 3, "z.wav");
  ASSERT_EQ(Link(), kLinkOk);

  const std::string volume = Volume('A');
  EXPECT_EQ(SectorAt(volume, 3), 2u);
  EXPECT_EQ(SectorAt(volume, 6), 3u);  // right behind the 256 bytes of entry 1
  EXPECT_EQ(SectorAt(volume, 9), 5u);  // entry 2 takes two sectors
  EXPECT_EQ(SectorAt(volume, 12), 6u);
  EXPECT_EQ(volume.substr(512, 256), Header32(exact.size(), name15) + exact);

  std::string header48 = Le32(48) + Le32(over.size()) + Le32(kSourceTimeLow) +
                         Le32(kSourceTimeHigh) + name16 + std::string(16, '\0');
  EXPECT_EQ(volume.substr(768, 48), header48);
  EXPECT_EQ(volume.substr(768 + 48, over.size()), over);
  EXPECT_EQ(volume.substr(768 + 48 + over.size(), 255), std::string(255, '\0'));
  EXPECT_EQ(volume.size(), 6 * 256 + 16u);
}

TEST_F(QpkWriterTest, EveryVolumeCarriesTheSameLinkMapAndItsOwnFooter) {
  RegisterSmall(1, 1, 2);  // link numbers 1, 2
  RegisterSmall(4, 3, 1);  // 3
  RegisterSmall(1, 5, 1);  // 5; link number 4 stays free
  ASSERT_EQ(Link(), kLinkOk);

  EXPECT_EQ(VolumeFiles(), (std::vector<std::string>{"sndA.qpk", "sndD.qpk"}));
  const std::string a = Volume('A');
  const std::string d = Volume('D');
  std::string map(256, '\0');
  map.replace(0, 15, Bytes({1, 1, 0, 1, 2, 0, 4, 1, 0, 0, 0, 0, 1, 3, 0}));
  EXPECT_EQ(a.substr(256, 256), map);
  EXPECT_EQ(d.substr(256, 256), map);
  EXPECT_EQ(a.substr(a.size() - 16),
            Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.substr(d.size() - 16),
            Bytes({0x4E, 0x4C, 1, 0, 16, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a.size(), 256 * 5 + 16u);
  EXPECT_EQ(d.size(), 256 * 3 + 16u);
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{25, 50, 75, 100, 100}));
}

TEST_F(QpkWriterTest, ProgressDropsTheRemainder) {
  RegisterSmall(1, 1, 3);
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(host_.progress, (std::vector<int32_t>{33, 66, 100, 100}));
}

TEST_F(QpkWriterTest, LinkNumberRegisteredTwiceMapsToTheLaterRegistration) {
  Source("x.wav", Content(10, 1));
  Register(2, 7, "x.wav");  // volume 2 comes after volume 1
  Register(1, 7, "x.wav");
  Register(1, 7, "x.wav");  // and later within volume 1
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(Volume('A').substr(256 + 18, 3), Bytes({2, 1, 0}));
  EXPECT_EQ(Volume('B').substr(256 + 18, 3), Bytes({2, 1, 0}));
}

TEST_F(QpkWriterTest, DoubleByteNamesPassThroughTheSystemConversion) {
  // 表 is 0x95 0x5C: its trail byte is no separator. 音 is 0x89 0xB9.
  Source("\xE8\xA1\xA8.wav", Content(3, 1));
  Register(1, 1, "\x95\x5C.wav");
  ASSERT_EQ(WriteQpkVolumes(registry_, "\x89\xB9", host_), kLinkOk);
  const std::string volume = folder_.Read(
      "\xE9\x9F\xB3"
      "A.qpk");
  ASSERT_EQ(volume.size(), 3 * 256 + 16u);
  EXPECT_EQ(volume.substr(512, 32), Header32(3, "\x95\x5C.wav"));
}

TEST_F(QpkWriterTest, ALaterLinkExaminesTheSourcesAgain) {
  Source("x.wav", Content(10, 1));
  Register(1, 1, "x.wav");
  ASSERT_EQ(Link(), kLinkOk);
  Source("x.wav", Content(300, 2));
  ASSERT_EQ(Link(), kLinkOk);
  const std::string volume = Volume('A');
  ASSERT_EQ(volume.size(), 256 * 4 + 16u);
  EXPECT_EQ(volume.substr(512, 32 + 300), Header32(300, "x.wav") + Content(300, 2));
}

TEST_F(QpkWriterTest, MissingSourceStopsBeforeAnyVolumeFile) {
  RegisterSmall(1, 1, 1);
  Register(2, 2, "gone.wav");
  EXPECT_EQ(Link(), kLinkSourceMissing);
  EXPECT_TRUE(VolumeFiles().empty());
  EXPECT_TRUE(host_.volumes.empty());
  // The current file names the source that failed.
  EXPECT_EQ(host_.files, std::vector<std::string>{"gone.wav"});
}

// A link that fails or is cancelled anywhere in writing leaves no file of
// its own: every temporary is gone (so is the disk space it took), and the
// volumes of an earlier link are exactly as they were, or still absent.
TEST_F(QpkWriterTest, AFailedOrCancelledLinkLeavesTheEarlierVolumesAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void()> before;  // after the sources, before the link
    // Runs just before the volume file of that name is created.
    std::function<void(const std::string&)> on_volume;
    std::string cancel_while_copying;
    int32_t error;
    std::vector<int32_t> progress;
    std::string last_file;
  } cases[] = {
      {"a source of 0 bytes",
       [] { ASSERT_TRUE(test_support::ResizeFile("b.wav", 0)); },
       nullptr,
       "",
       kLinkNoMemory,
       {25},
       "b.wav"},
      {"a source that shrinks",
       nullptr,
       [](const std::string&) { ASSERT_TRUE(test_support::ResizeFile("b.wav", 99)); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      // A file that is not the one examined would be stored other than its
      // header says, or cut short.
      {"a source that grows",
       nullptr,
       [](const std::string&) { test_support::WriteBytes("b.wav", Content(101, 2)); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source replaced by one of the same size",
       nullptr,
       [](const std::string&) { test_support::WriteBytes("b.wav", Content(100, 9)); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source that vanishes",
       nullptr,
       [](const std::string&) { ASSERT_TRUE(test_support::RemovePlainFile("b.wav")); },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source that becomes a folder",
       nullptr,
       [](const std::string&) {
         test_support::RemovePlainFile("b.wav");
         test_support::CreateFolder("b.wav");
       },
       "",
       kLinkFileError,
       {25},
       "b.wav"},
      {"a source of the second volume that vanishes",
       nullptr,
       [](const std::string& volume) {
         if (volume == "sndB.qpk") {
           ASSERT_TRUE(test_support::RemovePlainFile("d.wav"));
         }
       },
       "",
       kLinkFileError,
       {25, 50, 75},
       "d.wav"},
      {"a folder in place of the second volume",
       [] { ASSERT_TRUE(test_support::CreateFolder("sndB.qpk")); },
       nullptr,
       "",
       kLinkFileError,
       {25, 50, 75},
       "c.wav"},
      // The file in hand is finished; the link stops before the next one.
      {"a cancel during the second file",
       nullptr,
       nullptr,
       "b.wav",
       kLinkCancelled,
       {25, 50},
       "b.wav"},
      {"a cancel during the last file of the first volume",
       nullptr,
       nullptr,
       "c.wav",
       kLinkCancelled,
       {25, 50, 75},
       "c.wav"},
      {"a cancel during the very last file",
       nullptr,
       nullptr,
       "d.wav",
       kLinkCancelled,
       {25, 50, 75, 100},
       "d.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(".");
    registry_ = CQpkRegistry();
    host_ = RecordingHost();
    // The earlier link wrote volume A only; volume B does not exist yet.
    const std::string earlier_a = "the earlier volume A";
    folder_.Write("sndA.qpk", earlier_a);
    Source("a.wav", Content(10, 1));
    Source("b.wav", Content(100, 2));
    Source("c.wav", Content(300, 3));
    Source("d.wav", Content(20, 4));
    Register(1, 1, "a.wav");
    Register(1, 2, "b.wav");
    Register(1, 3, "c.wav");
    Register(2, 4, "d.wav");
    if (c.before) c.before();
    host_.on_volume = c.on_volume;
    host_.cancel_while_copying = c.cancel_while_copying;
    std::vector<std::string> expected_names = NonSourceNames();

    EXPECT_EQ(Link(), c.error);
    EXPECT_EQ(NonSourceNames(), expected_names);  // nothing added, nothing removed
    EXPECT_EQ(Volume('A'), earlier_a);
    EXPECT_EQ(host_.progress, c.progress);
    EXPECT_EQ(host_.files.back(), c.last_file);
  }
}

// Links of two sources, a.wav (10 bytes) and b.wav, as links 1 and 2 of
// volume 1, registered as looked up or as a caller examined them.
class QpkWriterExaminedTest : public QpkWriterTest {
 protected:
  // A fresh registry and host; the sources written anew.
  void Sources(size_t b_size) {
    registry_ = CQpkRegistry();
    host_ = RecordingHost();
    Source("a.wav", Content(10, 1));
    Source("b.wav", Content(b_size, 2));
  }
  // Both sources linked as looked up; the volume as it came out.
  std::string LinkLookedUp(size_t b_size) {
    Sources(b_size);
    Register(1, 1, "a.wav");
    Register(1, 2, "b.wav");
    EXPECT_EQ(Link(), kLinkOk);
    EXPECT_EQ(registry_.volume(1).state, kVolumeWritten);
    return Volume('A');
  }
  // Registers `path` with the size and time it has now, the size changed
  // by `more_bytes` and the time by `later_ticks`.
  void RegisterExamined(int32_t link, const char* path, int64_t more_bytes = 0,
                        int64_t later_ticks = 0) {
    platform::FileFacts facts;
    ASSERT_TRUE(platform::GetReadableFileFacts(path, &facts)) << path;
    facts.size += more_bytes;
    facts.write_time += later_ticks;
    ASSERT_TRUE(registry_.Register(1, link, path, &facts));
  }
};

// A source registered with the size and time its caller examined is stored
// with them, and is looked at only when it is copied: a file not as
// examined then fails the link as a file error, one that cannot be opened
// as a missing source, and nothing is put in place.
TEST_F(QpkWriterExaminedTest, AnExaminedSourceIsStoredAsExaminedAndCheckedWhenCopied) {
  const std::string looked_up = LinkLookedUp(100);
  const std::vector<std::string> looked_up_files = host_.files;
  struct Case {
    const char* what;
    int64_t more_bytes;
    int64_t later_ticks;
    std::function<void()> change;  // after the registration
    int32_t error;
  } cases[] = {
      {"as examined", 0, 0, nullptr, kLinkOk},
      {"examined with another size", 1, 0, nullptr, kLinkFileError},
      {"examined with another time", 0, 1, nullptr, kLinkFileError},
      {"gone since", 0, 0, [] { ASSERT_TRUE(test_support::RemovePlainFile("b.wav")); },
       kLinkSourceMissing},
      {"a folder since", 0, 0,
       [] {
         ASSERT_TRUE(test_support::RemovePlainFile("b.wav"));
         ASSERT_TRUE(test_support::CreateFolder("b.wav"));
       },
       kLinkSourceMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ClearFolder(".");
    Sources(100);
    RegisterExamined(1, "a.wav");
    RegisterExamined(2, "b.wav", c.more_bytes, c.later_ticks);
    if (c.change) c.change();
    EXPECT_EQ(Link(), c.error);
    if (c.error == kLinkOk) {
      EXPECT_EQ(Volume('A'), looked_up);
      EXPECT_EQ(host_.files, looked_up_files);
    } else {
      EXPECT_TRUE(VolumeFiles().empty());
      EXPECT_EQ(host_.files.back(), "b.wav");
    }
  }

  // A size beyond 32 bits fails before any file is touched, as one looked up.
  test_support::ClearFolder(".");
  Sources(100);
  RegisterExamined(1, "a.wav", (1LL << 32) - 10);
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_TRUE(VolumeFiles().empty());
  EXPECT_EQ(host_.files, std::vector<std::string>{"a.wav"});
}

// A volume that stands as the link would write it is left untouched and
// none of its examined sources is read, or even looked up: the sources may
// be gone. Examined with another time, the volume is written again.
TEST_F(QpkWriterExaminedTest, AVolumeFoundCurrentReadsNoneOfItsExaminedSources) {
  const std::string standing = LinkLookedUp(300);
  Sources(300);
  RegisterExamined(1, "a.wav");
  RegisterExamined(2, "b.wav");
  ASSERT_TRUE(test_support::RemovePlainFile("a.wav"));
  ASSERT_TRUE(test_support::RemovePlainFile("b.wav"));
  ASSERT_TRUE(test_support::SetModificationTime("sndA.qpk", 1000000000, 0));
  EXPECT_EQ(Link(), kLinkOk);
  EXPECT_EQ(registry_.volume(1).state, kVolumeCurrent);
  EXPECT_EQ(Volume('A'), standing);
  EXPECT_EQ(test_support::ModificationFileTime(folder_.Path("sndA.qpk")),
            platform::kUnixEpochAsFileTime + 1000000000ULL * platform::kFileTimeTicksPerSecond);
  EXPECT_TRUE(host_.files.empty());

  Sources(300);
  RegisterExamined(1, "a.wav");
  ASSERT_TRUE(test_support::SetModificationTime("b.wav", kSourceSeconds + 1, kSourceNanoseconds));
  RegisterExamined(2, "b.wav");
  EXPECT_EQ(Link(), kLinkOk);
  EXPECT_EQ(registry_.volume(1).state, kVolumeWritten);
  EXPECT_EQ(Volume('A').size(), standing.size());
  EXPECT_NE(Volume('A'), standing);
}

TEST_F(QpkWriterTest, ASuccessfulLinkReplacesTheEarlierVolumesAndLeavesOthersAlone) {
  folder_.Write("sndA.qpk", "the earlier volume A");
  folder_.Write("sndC.qpk", "a volume this link does not write");
  RegisterSmall(1, 1, 2);
  RegisterSmall(2, 3, 1);
  ASSERT_EQ(Link(), kLinkOk);
  EXPECT_EQ(Volume('A').size(), 256 * 4 + 16u);
  EXPECT_EQ(Volume('B').size(), 256 * 3 + 16u);
  EXPECT_EQ(Volume('C'), "a volume this link does not write");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"f1.wav", "f2.wav", "f3.wav", "sndA.qpk",
                                                     "sndB.qpk", "sndC.qpk"}));
}

TEST_F(QpkWriterTest, CancelIsTestedAlsoBeforeVolumesWithoutEntries) {
  // Only volume 1 holds a file; the cancel arrives while it is copied, so
  // only the test before the empty volume 2 can find it. Found, it keeps
  // the finished volume from being put in place.
  RegisterSmall(1, 1, 1);
  host_.cancel_while_copying = "f1.wav";
  EXPECT_EQ(Link(), kLinkCancelled);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"f1.wav"});
  EXPECT_EQ(host_.progress, std::vector<int32_t>{100});
}

TEST_F(QpkWriterTest, OversizedSourcesAndVolumesFailBeforeAnyWrite) {
  // Sparse files: only their sizes are looked at before the failure.
  const uint64_t kGiB = 1ULL << 30;
  folder_.Write("huge.wav", "");
  ASSERT_TRUE(test_support::ResizeFile("huge.wav", 4 * kGiB));  // one byte beyond 32 bits
  Register(1, 1, "huge.wav");
  EXPECT_EQ(Link(), kLinkFileError);
  EXPECT_EQ(host_.files, std::vector<std::string>{"huge.wav"});

  // Two sources below 4 GiB each, together beyond 24-bit sector numbers:
  // the volume is named, with the size it would have, and no source.
  registry_ = CQpkRegistry();
  host_ = RecordingHost();
  folder_.Write("half.wav", "");
  ASSERT_TRUE(test_support::ResizeFile("half.wav", 2 * kGiB + 1));
  Register(1, 1, "half.wav");
  Register(1, 2, "half.wav");
  EXPECT_EQ(Link(), kLinkVolumeTooLarge);
  EXPECT_TRUE(VolumeFiles().empty());
  EXPECT_EQ(host_.volumes, std::vector<std::string>{"sndA.qpk"});
  EXPECT_EQ(host_.files, std::vector<std::string>{""});
  EXPECT_EQ(registry_.volume(1).size, 256 + 256 + 2 * (2 * kGiB + 256) + 16);
  EXPECT_TRUE(host_.progress.empty());
}

// Each volume is laid out by the archive's rule before anything is
// written: one whose footer begins at the last sector 3 bytes hold is
// built, one a byte of data larger is refused and named, without a pointer
// table; every volume keeps the size it would have.
TEST_F(QpkWriterTest, AVolumeIsBuiltUpToTheLastSectorAndRefusedBeyond) {
  // Volume 3's one entry ("a.wav", a 32-byte header) behind a pointer table
  // and a link map of one sector each.
  constexpr uint32_t kFullData = (0xFFFFFFu - 2) * 256 - 32;
  struct Case {
    const char* what;
    uint32_t data_size;
    int32_t result;
    uint64_t size;
  } cases[] = {
      {"exactly at the limit", kFullData, kLinkOk, kArchiveVolumeBytes},
      {"one byte over", kFullData + 1, kLinkVolumeTooLarge, kArchiveVolumeBytes + 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registry_ = CQpkRegistry();
    // As the examination of the sources finds them.
    Register(1, 1, "small.wav");
    registry_.volume(1).entries.back().data_size = 10;
    Register(3, 2, "a.wav");
    registry_.volume(3).entries.back().data_size = c.data_size;
    int32_t oversized = -1;
    EXPECT_EQ(BuildQpkTables(registry_, &oversized), c.result);
    EXPECT_EQ(registry_.volume(1).size, 256 * 3 + 16u);
    EXPECT_EQ(registry_.volume(3).size, c.size);
    EXPECT_EQ(registry_.volume(2).size, 0u);  // no entries
    const std::vector<uint8_t>& table = registry_.volume(3).pointer_table;
    if (c.result == kLinkOk) {
      EXPECT_EQ(oversized, -1);
      ASSERT_EQ(table.size(), 256u);
      const std::string bytes(table.begin(), table.end());
      EXPECT_EQ(SectorAt(bytes, 3), 2u);
      EXPECT_EQ(SectorAt(bytes, 6), 0xFFFFFFu);  // the footer's sector
    } else {
      EXPECT_EQ(oversized, 3);
      EXPECT_TRUE(table.empty());
    }
  }
}

}  // namespace
