// What needs POSIX: /dev/full, a file on which every write fails.
#include <unistd.h>

#include "clients/ogg_encoder_test_fixture.h"

namespace {

class OggEncoderTestPosix : public OggEncoderTest {};

TEST_F(OggEncoderTestPosix, FailedOggWriteLeavesNoFileAndNoRecord) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  WriteWav("se/se002.wav", 2000, 1700000002);
  // Writes to the partial file fail halfway: the disk is full.
  ASSERT_EQ(::symlink("/dev/full", "se/ogg/se001.ogg.tmp"), 0);
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, {"se001.wav", "se002.wav"});
  EXPECT_EQ(run.encoded, (std::vector<bool>{false, true}));
  EXPECT_NE(run.shown.find(test_support::Notice(
                "CMemoryFile::Save(se\\ogg\\se001.ogg.tmp) ファイルのセーブに失敗しました")),
            std::string::npos)
      << run.shown;
  EXPECT_FALSE(Exists("se/ogg/se001.ogg"));
  EXPECT_FALSE(Exists("se/ogg/se001.ogg.tmp"));
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se002.wav", 1700000002, 0, 40));

  // A re-encode that fails keeps the complete older file and its record:
  // the newer WAV is encoded again next time.
  WriteWav("se/se002.wav", 2500, 1700000099);
  const std::string older = dir_.Read("se/ogg/se002.ogg");
  ASSERT_EQ(::symlink("/dev/full", "se/ogg/se002.ogg.tmp"), 0);
  ClientRun again = RunClient({{"se\\", "ogg", 40}}, {"se002.wav"});
  EXPECT_EQ(again.encoded, (std::vector<bool>{false}));
  EXPECT_EQ(dir_.Read("se/ogg/se002.ogg"), older);
  EXPECT_EQ(Timetable(), std::string(4, '\0') + Record("se002.wav", 1700000002, 0, 40));

  // When the file cannot be put in place (a folder holds its name), nothing
  // is recorded and no partial file stays behind.
  ASSERT_TRUE(test_support::CreateFolder("se/ogg/se001.ogg"));
  ClientRun blocked = RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_EQ(blocked.encoded, (std::vector<bool>{false}));
  EXPECT_FALSE(Exists("se/ogg/se001.ogg.tmp"));
  EXPECT_EQ(Timetable().find("se001.wav"), std::string::npos);
}

TEST_F(OggEncoderTestPosix, FailedTimetableWriteKeepsTheOldFile) {
  WriteWav("se/se001.wav", 2000, 1700000001);
  const std::string old_table = std::string(4, '\0') + Record("old.wav", 1, 0, 40);
  dir_.Write("se/ogg/timetable.dat", old_table);
  ASSERT_EQ(::symlink("/dev/full", "se/ogg/timetable.dat.tmp"), 0);
  ClientRun run = RunClient({{"se\\", "ogg", 40}}, {"se001.wav"});
  EXPECT_EQ(run.encoded, (std::vector<bool>{true}));
  EXPECT_NE(run.shown.find("timetable.dat.tmp"), std::string::npos);
  EXPECT_EQ(Timetable(), old_table);
  EXPECT_FALSE(Exists("se/ogg/timetable.dat.tmp"));
}

}  // namespace
