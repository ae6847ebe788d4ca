// The tests of every system; POSIX-only ones are in ogg_encoder_posix_test.cc.
#include "clients/ogg_encoder_test_fixture.h"

namespace {

TEST_F(OggEncoderTest, FirstRunEncodesEveryFileAndRecordsThemSortedByName) {
  WriteWav("se/se002.wav", 3000, 1700000000, 123456700);
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se010.wav", 1000, 1600000000);
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_TRUE(run.init);
  EXPECT_EQ(run.encoded, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(run.shown, "");
  for (const std::string& ogg : oggs_) {
    EXPECT_EQ(dir_.Read(ogg).substr(0, 4), "OggS") << ogg;
  }
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                             Record("se002.wav", 1700000000, 123456700, 40) +
                             Record("se010.wav", 1600000000, 0, 40));
  // No temporary file stays behind.
  EXPECT_EQ(dir_.Names("se/ogg"),
            (std::vector<std::string>{"se001.ogg", "se002.ogg", "se010.ogg", "timetable.dat"}));
}

TEST_F(OggEncoderTest, RerunsEncodeOnlyWhatChanged) {
  WriteWav("se/se002.wav", 3000, 1700000000);
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se010.wav", 1000, 1600000000);
  ASSERT_TRUE(RunClient({{"se\\", "ogg", 40}}, files_).init);
  const std::string first_table = Timetable();

  // Unchanged: nothing is encoded, the timetable is written with the same records.
  MarkOggs(oggs_);
  ClientRun same = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(same.encoded, (std::vector<bool>{true, true, true}));
  for (const std::string& ogg : oggs_) EXPECT_FALSE(Rewritten(ogg)) << ogg;
  EXPECT_EQ(Timetable(), first_table);

  // A later time, then an earlier one, re-encode that file only.
  for (int64_t seconds : {1700000500LL, 1500000000LL}) {
    SetTime("se/se001.wav", seconds);
    MarkOggs(oggs_);
    ClientRun touched = RunClient({{"se\\", "ogg", 40}}, files_);
    EXPECT_EQ(touched.encoded, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(Rewritten(oggs_[0]));
    EXPECT_TRUE(Rewritten(oggs_[1])) << seconds;
    EXPECT_FALSE(Rewritten(oggs_[2]));
    EXPECT_NE(Timetable().find(Record("se001.wav", seconds, 0, 40)), std::string::npos);
  }
  // So does a change of a tenth of a microsecond.
  SetTime("se/se001.wav", 1500000000, 100);
  MarkOggs(oggs_);
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_TRUE(Rewritten(oggs_[1]));

  // A deleted Ogg file is encoded again, alone.
  ASSERT_TRUE(test_support::RemovePlainFile(oggs_[2]));
  MarkOggs({oggs_[0], oggs_[1]});
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_FALSE(Rewritten(oggs_[0]));
  EXPECT_FALSE(Rewritten(oggs_[1]));
  EXPECT_EQ(dir_.Read(oggs_[2]).substr(0, 4), "OggS");

  // An Ogg file in other letter case, or a folder of the Ogg file's name, is
  // not the Ogg file: it is encoded again.
  ASSERT_EQ(::rename(oggs_[2].c_str(), "se/ogg/SE010.OGG"), 0);
  RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(dir_.Read(oggs_[2]).substr(0, 4), "OggS");
  ASSERT_TRUE(test_support::RemovePlainFile(oggs_[2]));
  ASSERT_TRUE(test_support::CreateFolder(oggs_[2]));
  ClientRun folder = RunClient({{"se\\", "ogg", 40}}, files_);
  EXPECT_EQ(folder.encoded, (std::vector<bool>{true, true, false}));  // it cannot be replaced
  ASSERT_TRUE(test_support::RemoveEmptyFolder(oggs_[2]));
  RunClient({{"se\\", "ogg", 40}}, files_);

  // A new ratio re-encodes the whole row.
  MarkOggs(oggs_);
  RunClient({{"se\\", "ogg", 50}}, files_);
  for (const std::string& ogg : oggs_) EXPECT_TRUE(Rewritten(ogg)) << ogg;
  EXPECT_NE(Timetable().find(Record("se010.wav", 1600000000, 0, 50)), std::string::npos);
}

TEST_F(OggEncoderTest, RatioBoundsAndFailuresRecordNothing) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  ClientRun too_high = RunClient({{"se\\", "ogg", 101}}, {"se001.wav"});
  EXPECT_EQ(too_high.encoded, (std::vector<bool>{false}));
  EXPECT_FALSE(Exists("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), std::string(4, '\0'));

  ClientRun missing = RunClient({{"se\\", "ogg", 40}}, {"se404.wav"});
  EXPECT_EQ(missing.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(missing.shown, "");

  ClientRun zero = RunClient({{"se\\", "ogg", 0}}, {"se001.wav"});
  EXPECT_EQ(zero.encoded, (std::vector<bool>{true}));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 0));
}

TEST_F(OggEncoderTest, ReadsFourAnd26ByteTimetables) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  dir_.Write("se/ogg/se001.ogg", "OggS stands in for an encoded file");
  // Four bytes: no records, so the file is encoded.
  dir_.Write("se/ogg/timetable.dat", std::string(4, '\x7F'));
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_TRUE(Rewritten("se/ogg/se001.ogg"));

  // 26 bytes holding the current record of se001.wav: nothing to do.
  std::string table = std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40);
  ASSERT_EQ(table.size(), 26u);
  dir_.Write("se/ogg/timetable.dat", table);
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), table);
}

TEST_F(OggEncoderTest, CutShortTimetableKeepsItsCompleteRecords) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se002.wav", 2000, 1700000002);
  dir_.Write("se/ogg/se001.ogg", "OggS");
  dir_.Write("se/ogg/se002.ogg", "OggS");
  std::string last = Record("se002.wav", 1700000002, 0, 40);
  dir_.Write("se/ogg/timetable.dat", std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                                         last.substr(0, last.size() - 3));
  MarkOggs({"se/ogg/se001.ogg", "se/ogg/se002.ogg"});
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, {"se001.wav", "se002.wav"});
  EXPECT_EQ(run.encoded, (std::vector<bool>{true, true}));
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_TRUE(Rewritten("se/ogg/se002.ogg"));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) + last);
}

TEST_F(OggEncoderTest, TwoRowsOfOneFolderShareOneTimetable) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  std::vector<Row> rows = {{"se\\", "ogg", 40}, {"se\\", "wav", 0}};
  ClientRun first = RunClient(rows, {"se001.wav"});
  EXPECT_EQ(first.encoded, (std::vector<bool>{true}));
  const std::string table = std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40);
  EXPECT_EQ(Timetable(), table);
  // Both rows read the same file; the record stands and nothing is encoded.
  MarkOggs({"se/ogg/se001.ogg"});
  RunClient({{"se\\", "wav", 0}, {"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_FALSE(Rewritten("se/ogg/se001.ogg"));
  EXPECT_EQ(Timetable(), table);
}

TEST_F(OggEncoderTest, WavRowWithoutOggFolderWritesNothing) {
  ASSERT_TRUE(test_support::CreateFolder("bgm"));
  WriteWav("bgm/bgm01.wav", 500, 1700000001);
  ClientRun run = RunClient({{"bgm\\", "wav", 0}}, {});
  EXPECT_TRUE(run.init);
  EXPECT_EQ(run.shown, "");
  EXPECT_FALSE(Exists("bgm/ogg"));
  EXPECT_FALSE(Exists("bgm/ogg/timetable.dat"));
  EXPECT_FALSE(Exists("timetable.dat"));
  EXPECT_FALSE(Exists("bgmogg"));
  // The existing "se\ogg" folder of no row gets nothing either.
  EXPECT_FALSE(Exists("se/ogg/timetable.dat"));
}

// The timetable is written as the run goes: the first encoded file's record
// is on disk at once, long before the client is destroyed.
TEST_F(OggEncoderTest, TimetableIsWrittenAsTheRunGoes) {
  WriteWav("se/se001.wav", 200, 1700000001);
  WriteWav("se/se002.wav", 200, 1700000002);
  dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
  CLinkScript script;
  ASSERT_TRUE(script.Load("Dir.hed"));
  COggEncoder encoder;
  ASSERT_TRUE(encoder.Init(script));
  CEncodingPool pool;
  pool.Start(encoder, 2);
  ASSERT_TRUE(EncodeFile(encoder, pool, "se\\", "se001.wav", 40));
  EXPECT_FALSE(Exists("se/ogg/timetable.dat"));  // not yet due: nothing asked for it
  ASSERT_TRUE(encoder.GetTimetable().SaveWhenDue());
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40));
  ASSERT_TRUE(EncodeFile(encoder, pool, "se\\", "se002.wav", 40));
  pool.Stop();
  ASSERT_TRUE(encoder.GetTimetable().SaveAll());
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se001.wav", 1700000001, 0, 40) +
                             Record("se002.wav", 1700000002, 0, 40));
}

// A file encoded for a record the timetable on the disk may hold already
// (its Ogg file gone) is synced by its thread before it is put in place;
// any other is left to be synced with the folder's new files before the
// timetable that records it is written, and meanwhile its record is not on
// the disk.
TEST_F(OggEncoderTest, OnlyAFileARecordOnTheDiskVouchesForIsSyncedAlone) {
  WriteWav("se/se001.wav", 200, 1700000001);
  WriteWav("se/se002.wav", 200, 1700000002);
  dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
  const uint64_t time1 =
      platform::kUnixEpochAsFileTime + 1700000001ull * platform::kFileTimeTicksPerSecond;
  const platform::Durability kSynced = platform::Durability::kSynced;
  const platform::Durability kLeft = platform::Durability::kLeftToCaller;
  {
    CLinkScript script;
    ASSERT_TRUE(script.Load("Dir.hed"));
    COggEncoder encoder;
    ASSERT_TRUE(encoder.Init(script));
    EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1, 40), kLeft);
    CEncodingPool pool;
    pool.Start(encoder, 2);
    ASSERT_TRUE(EncodeFile(encoder, pool, "se\\", "se001.wav", 40));
    ASSERT_TRUE(EncodeFile(encoder, pool, "se\\", "se002.wav", 40));
    pool.Stop();
    // Recorded, not yet written.
    EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1, 40), kLeft);
    ASSERT_TRUE(encoder.GetTimetable().SaveAll());
    EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1, 40), kSynced);
    EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1, 50), kLeft);
    EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1 + 1, 40), kLeft);
  }
  // The next run: the timetable read from the disk vouches for se001.
  ASSERT_TRUE(test_support::RemovePlainFile(dir_.Path("se/ogg/se001.ogg")));
  CLinkScript script;
  ASSERT_TRUE(script.Load("Dir.hed"));
  COggEncoder encoder;
  ASSERT_TRUE(encoder.Init(script));
  EXPECT_FALSE(encoder.IsCurrent("se\\ogg\\", "se001.wav", time1, 40));
  EXPECT_EQ(encoder.DurabilityFor("se\\ogg\\", "se001.wav", time1, 40), kSynced);
  CEncodingPool pool;
  pool.Start(encoder, 2);
  ASSERT_TRUE(EncodeFile(encoder, pool, "se\\", "se001.wav", 40));
  pool.Stop();
  EXPECT_TRUE(Exists("se/ogg/se001.ogg"));
}

}  // namespace
